#include "common/QvMessages.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(qv::kEditorTitle);
    QMainWindow frame;
    frame.setWindowTitle(qv::kEditorTitle);
    frame.show();
    return app.exec();
}
