/*
 * Runs a cupsd of the test's own and routes both this process and the tools it starts to that
 * scheduler. start() must come first: it creates the temporary folder, writes the two
 * configuration files, starts cupsd in the foreground and polls its socket until it connects, then
 * calls cupsSetServer so that this process's libcups calls go there. addQueue and setAccepting run
 * the CUPS command-line tools through tool(), which sets CUPS_SERVER for the child only. jobs()
 * uses libcups directly and so depends on the cupsSetServer done by start(). Before start(),
 * socketPath and log return empty strings.
 */
#include "PrivateCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <cups/cups.h>

namespace {

// The system's own folders only: the tests may put stubs first on PATH.
QString systemProgram(const QString &name)
{
    // Only these folders are searched, in this order; the first match wins and empty means the
    // program is missing.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    // True only when the file was opened, truncated and every UTF-8 byte of the text was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

PrivateCups::~PrivateCups()
{
    // The default server is restored only if start() changed it.
    if (m_serverSet)
        cupsSetServer(nullptr);
    // SIGTERM first with ten seconds to exit, then SIGKILL and five more seconds.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
}

QString PrivateCups::socketPath() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("cups.sock")) : QString();
}

QString PrivateCups::log() const
{
    if (!m_dir)
        return {};
    QFile file(m_dir->filePath(QStringLiteral("error_log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

platform::Result<> PrivateCups::start()
{
    const QString cupsd = systemProgram(QStringLiteral("cupsd"));
    if (cupsd.isEmpty())
        return platform::fail(QStringLiteral("cupsd is not installed (package cups-daemon)"));
    // A socket path must stay under 108 bytes.
    QString base = QDir::tempPath();
    // A 70-character temp path is replaced with /tmp; 60 leaves room for
    // "/qvcups-XXXXXX/cups.sock" below the socket limit.
    if (base.size() > 60)
        base = QStringLiteral("/tmp");
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/qvcups-XXXXXX"));
    if (!m_dir->isValid())
        return platform::fail(QStringLiteral("no temporary folder: ") + m_dir->errorString());
    const QString root = m_dir->path();
    // These are the folders that cups-files.conf names for spool, temporary, cache and state
    // files.
    for (const char *sub : {"spool", "tmp", "cache", "state"})
        QDir(root).mkdir(QLatin1String(sub));
    // The scheduler listens only on the socket and does no browsing, web interface or
    // authentication. Location / allows everyone, and the default policy's Order deny,allow with
    // no Deny lines leaves every operation allowed.
    const QString config = QStringLiteral(
                               "Listen %1\n"
                               "LogLevel warn\n"
                               "Browsing No\n"
                               "BrowseLocalProtocols none\n"
                               "WebInterface No\n"
                               "DefaultAuthType None\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                               .arg(socketPath());
    // Every file the scheduler writes stays in the folder.
    const QString files = QStringLiteral("ServerRoot %1\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "AccessLog %1/access_log\n"
                                         "ErrorLog %1/error_log\n"
                                         "PageLog %1/page_log\n"
                                         "Printcap %1/printcap\n"
                                         "FileDevice Yes\n")
                              .arg(root);
    // FileDevice Yes in cups-files.conf is what lets addQueue give the queue the file:/dev/null
    // device.
    const QString configPath = m_dir->filePath(QStringLiteral("cupsd.conf"));
    const QString filesPath = m_dir->filePath(QStringLiteral("cups-files.conf"));
    if (!writeFile(configPath, config) || !writeFile(filesPath, files))
        return platform::fail(QStringLiteral("cannot write the scheduler's configuration in ") + root);
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as this QProcess's child, so the destructor can stop it; -c
    // and -s name the two files written above.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), configPath, QStringLiteral("-s"), filesPath});
    if (!m_cupsd.waitForStarted(10000))
        return platform::fail(QStringLiteral("cupsd does not start: ") + m_cupsd.errorString());
    QElapsedTimer waited;
    waited.start();
    // Each try waits up to 200 ms for the socket and then sleeps 50 ms. The loop gives up when
    // cupsd has exited or 15 seconds have passed, returning cupsd's merged output and its error
    // log.
    for (;;) {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        if (probe.waitForConnected(200))
            break;
        if (m_cupsd.state() == QProcess::NotRunning || waited.elapsed() > 15000)
            return platform::fail(QStringLiteral("cupsd does not answer: ") + QString::fromUtf8(m_cupsd.readAll())
                                  + log());
        QThread::msleep(50);
    }
    // From here on CUPS_HTTP_DEFAULT in this process means the private socket, which jobs() relies
    // on.
    cupsSetServer(QFile::encodeName(socketPath()).constData());
    m_serverSet = true;
    return {};
}

platform::Result<> PrivateCups::tool(const QString &program, const QStringList &arguments)
{
    const QString path = systemProgram(program);
    if (path.isEmpty())
        return platform::fail(program + QStringLiteral(" is not installed (package cups-client)"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's environment points at the private scheduler; this process's own environment
    // is left unchanged.
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    // A timeout after 30 seconds, a crash or a non-zero exit code each count as failure, reported
    // with the tool's output and the scheduler's log.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return platform::fail(program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll()) + log());
    return {};
}

platform::Result<> PrivateCups::addQueue(const QString &name)
{
    // lpadmin -E enables the queue and makes it accept jobs; cupsdisable then stops it while it
    // still accepts, so submitted jobs stay spooled.
    platform::Result<> added = tool(
        QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("file:/dev/null"), QStringLiteral("-E")});
    if (!added)
        return added;
    return tool(QStringLiteral("cupsdisable"), {name});
}

platform::Result<> PrivateCups::setAccepting(const QString &name, bool accepting)
{
    return tool(accepting ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"), {name});
}

QList<PrivateCups::Job> PrivateCups::jobs(const QString &queue) const
{
    QList<Job> out;
    cups_job_t *list = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    // A count of zero or less runs no iteration and yields an empty list.
    for (int i = 0; i < count; ++i) {
        Job job;
        job.id = list[i].id;
        job.title = QString::fromUtf8(list[i].title);
        // The spool name is d, the id padded to five digits, and -001 for the first document: job
        // 7 gives spool/d00007-001.
        job.document = m_dir->filePath(QStringLiteral("spool/d%1-001").arg(job.id, 5, 10, QLatin1Char('0')));
        out << job;
    }
    cupsFreeJobs(count, list);
    // Sorted by ascending id, which is how the header's oldest first is met.
    std::sort(out.begin(), out.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
    return out;
}
