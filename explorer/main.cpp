#include "common/QvMessages.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(qv::kExplorerTitle);
    QMainWindow window;
    window.setWindowTitle(qv::kExplorerTitle);
    window.show();
    return app.exec();
}
