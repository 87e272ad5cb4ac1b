/*
 * Shows the reference help file in a help viewer that ensureViewer builds on the first request for
 * contents, index or keyword help and keeps afterwards; the viewer's reader program is looked for
 * in the help file's own folder.
 */
#include "editor/help/ScriptHelp.h"

#include "help/archive/ChmArchive.h"
#include "help/viewer/HelpViewer.h"
#include "platform/AppDir.h"

#include <QFileInfo>

ScriptHelp::ScriptHelp(const QString &helpFile)
    : m_helpFile(helpFile.isEmpty() ? platform::appDir() + QStringLiteral("reference.chm") : helpFile)
{
}

ScriptHelp::~ScriptHelp() = default;

help::HelpViewer &ScriptHelp::ensureViewer()
{
    if (!m_viewer)
        m_viewer = std::make_unique<help::HelpViewer>(QFileInfo(m_helpFile).absolutePath() + QLatin1Char('/')
                                                      + QString::fromLatin1(help::kChmReaderProgram));
    return *m_viewer;
}

void ScriptHelp::ShowContents()
{
    ensureViewer().displayContents(m_helpFile);
}

void ScriptHelp::ShowIndex()
{
    ensureViewer().displayIndex(m_helpFile);
}

void ScriptHelp::ShowKeywordHelp(const QString &keyword)
{
    ensureViewer().keywordLookup(m_helpFile, keyword, QString::fromLatin1(kErrorPage));
}
