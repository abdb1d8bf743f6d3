// marlpine-localserver: a central server for tests and local runs. Listens on
// 127.0.0.1 only; prints one "listening 127.0.0.1:<port>" line per port and
// then "ready" on standard output, and logs every message it receives, by
// name, on standard error.
#include "tests/localserver/centralserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

// Leaves *out untouched when the option is absent, so the default already in ServerOptions stands.
// It returns false only when a given value is not an unsigned decimal number: "--parent-ratio 3"
// stores 3, while "--parent-ratio x" or "--parent-ratio -1" fails.
bool readNumber(const QCommandLineParser& parser, const QString& name, uint32_t* out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok)
        return false;
    *out = value;
    return true;
}

} // namespace

// Options are checked and turned into ServerOptions first, then the sinks and the command reader
// are set up. The "listening" lines and "ready" are printed only after every port is bound, so a
// reader that waits for "ready" finds all ports open.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marlpine-localserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local Marlpine central server (loopback only)."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("port"),
         QStringLiteral("Listen on this port of 127.0.0.1; may be given several times; 0 picks a free port. "
                        "Default: 2416 and 2240."),
         QStringLiteral("port")},
        {QStringLiteral("direct-search"),
         QStringLiteral("Send every file search to every other user directly instead of through the "
                        "roots of the distributed network.")},
        {QStringLiteral("parent-min-speed"), QStringLiteral("Minimum parent speed sent to clients (default 20)."),
         QStringLiteral("n")},
        {QStringLiteral("parent-ratio"), QStringLiteral("Parent speed-connection ratio sent to clients (default 2)."),
         QStringLiteral("n")},
        {QStringLiteral("default-speed"),
         QStringLiteral("Average speed reported for users that reported none (default 51200)."), QStringLiteral("n")},
        {QStringLiteral("max-possible-parents"),
         QStringLiteral("Most users offered in one list of possible parents (default 10)."), QStringLiteral("n")},
        {QStringLiteral("wishlist-interval"),
         QStringLiteral("Wish-list search interval in seconds sent to clients (default 720)."), QStringLiteral("n")},
        {QStringLiteral("login-address"),
         QStringLiteral("The IPv4 address the log-in reply gives every client as its own, instead of the address it "
                        "connects from."),
         QStringLiteral("address")},
        {QStringLiteral("quiet"), QStringLiteral("Do not log the messages received.")},
        {QStringLiteral("commands"),
         QStringLiteral("Read commands from standard input, one a line: \"admin <text>\" sends an administrator "
                        "message to every user logged in; \"drop <user>\" closes the user's connection and every "
                        "later one of his unanswered at its log-in, until \"let-in <user>\"; each drop is answered "
                        "\"dropped <user>\" on standard output.")},
        {QStringLiteral("show-frames"),
         QStringLiteral("Print every received message of these codes (comma-separated) on standard output as "
                        "\"frame <sender> <code> <hex of the bytes after the code>\"."),
         QStringLiteral("codes")},
    });
    // process() handles --help, and stops the program on an unknown option before any value is
    // read.
    parser.process(app);

    localserver::ServerOptions options;
    options.directSearch = parser.isSet(QStringLiteral("direct-search"));
    // The option is an int in ServerOptions, so it is read through an unsigned temporary. Values
    // above 1000 are refused with the same message as unparsable ones, which also keeps the
    // conversion back to int non-negative.
    uint32_t maxPossibleParents = uint32_t(options.maxPossibleParents);
    // The checks stop at the first failure. The program then exits with status 2, the code used
    // for every bad argument.
    if (!readNumber(parser, QStringLiteral("max-possible-parents"), &maxPossibleParents) || maxPossibleParents > 1000 ||
        !readNumber(parser, QStringLiteral("parent-min-speed"), &options.parentMinSpeed) ||
        !readNumber(parser, QStringLiteral("parent-ratio"), &options.parentSpeedRatio) ||
        !readNumber(parser, QStringLiteral("default-speed"), &options.defaultSpeed) ||
        !readNumber(parser, QStringLiteral("wishlist-interval"), &options.wishlistInterval)) {
        std::fprintf(stderr, "marlpine-localserver: a number was expected\n");
        return 2;
    }
    options.maxPossibleParents = int(maxPossibleParents);
    if (parser.isSet(QStringLiteral("login-address"))) {
        bool ok = false;
        const QHostAddress address(parser.value(QStringLiteral("login-address")));
        options.loginAddress = address.toIPv4Address(&ok);
        if (!ok || options.loginAddress == 0) {
            std::fprintf(stderr, "marlpine-localserver: an IPv4 address was expected\n");
            return 2;
        }
    }

    QList<quint16> ports;
    const QStringList portTexts = parser.values(QStringLiteral("port"));
    for (const QString& text : portTexts) {
        bool ok = false;
        // Each --port is taken in the order given. 0 is accepted and lets the server pick a free
        // port; anything not a number or above 65535 ends the program with status 2.
        const uint port = text.toUInt(&ok);
        if (!ok || port > 65535) {
            std::fprintf(stderr, "marlpine-localserver: bad port %s\n", qPrintable(text));
            return 2;
        }
        ports.append(static_cast<quint16>(port));
    }
    // The two defaults apply only when no --port was given at all.
    if (ports.isEmpty())
        ports = {2416, 2240};

    localserver::CentralServer server(options);
    if (!parser.isSet(QStringLiteral("quiet"))) {
        // Each logged line is prefixed with the local time as hours, minutes, seconds and
        // milliseconds, and flushed at once, so lines appear as messages arrive even when standard
        // error is a pipe.
        server.setLogSink([](const QString& line) {
            const QString stamped =
                QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + line;
            std::fprintf(stderr, "%s\n", stamped.toUtf8().constData());
            std::fflush(stderr);
        });
    }

    if (parser.isSet(QStringLiteral("show-frames"))) {
        QSet<uint32_t> shown;
        // Codes are decimal. An empty piece, as in "3,,4" or after a trailing comma, fails toUInt
        // and ends the program with status 2.
        for (const QString& text : parser.value(QStringLiteral("show-frames")).split(QLatin1Char(','))) {
            bool ok = false;
            const uint code = text.toUInt(&ok);
            if (!ok) {
                std::fprintf(stderr, "marlpine-localserver: bad code %s\n", qPrintable(text));
                return 2;
            }
            shown.insert(code);
        }
        // The set is captured by copy, so it outlives this block. A frame from alice with code 26
        // and body bytes 0a 00 prints as "frame alice 26 0a00"; frames of other codes print
        // nothing.
        server.setFrameSink([shown](const QString& sender, uint32_t code, const QByteArray& body) {
            if (!shown.contains(code))
                return;
            std::printf("frame %s %u %s\n", sender.toUtf8().constData(), code, body.toHex().constData());
            std::fflush(stdout);
        });
    }

    // Commands from the test or the person that runs the server.
    QSocketNotifier* commands = nullptr;
    // Holds bytes read from standard input until a full line has come. The lambda below captures
    // it, commands and server by reference; the references stay valid because all three live until
    // app.exec() returns.
    QByteArray commandInput;
    if (parser.isSet(QStringLiteral("commands"))) {
        commands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(commands, &QSocketNotifier::activated, &app, [&] {
            char buffer[4096];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // At end of input, or on a read error, the notifier is switched off, because a
            // descriptor at end of input keeps reporting readable and would otherwise fire again
            // and again.
            if (count <= 0) {
                commands->setEnabled(false);
                return;
            }
            commandInput.append(buffer, int(count));
            int end;
            // Only complete lines are handled here; a trailing part without '\n' waits for the
            // next read.
            while ((end = commandInput.indexOf('\n')) >= 0) {
                // trimmed() strips a '\r', so "drop alice\r\n" gives the user "alice". It also
                // turns "admin " with nothing after it into "admin", which no prefix below
                // matches, so it is reported as unknown.
                const QString line = QString::fromUtf8(commandInput.left(end)).trimmed();
                commandInput.remove(0, end + 1);
                // The mid() offsets are the prefix lengths including the space: 6 for "admin ", 5
                // for "drop ", 7 for "let-in ".
                if (line.startsWith(QLatin1String("admin "))) {
                    server.sendAdminMessage(line.mid(6));
                } else if (line.startsWith(QLatin1String("drop "))) {
                    const QString user = line.mid(5);
                    const bool dropped = server.dropUser(user);
                    // Every drop gets an answer on standard output; "not-logged-in <user>" is
                    // printed when dropUser found no such user online.
                    std::printf("%s %s\n", dropped ? "dropped" : "not-logged-in", user.toUtf8().constData());
                    std::fflush(stdout);
                } else if (line.startsWith(QLatin1String("let-in "))) {
                    server.letIn(line.mid(7));
                } else if (!line.isEmpty()) {
                    std::fprintf(stderr, "marlpine-localserver: unknown command %s\n", qPrintable(line));
                }
            }
            // A line without its end that outgrows any command is dropped.
            if (commandInput.size() > 65536)
                commandInput.clear();
        });
    }

    // The QTextStream is flushed only after "ready", so the listening lines and "ready" reach a
    // reader together.
    QTextStream out(stdout);
    for (quint16 port : qAsConst(ports)) {
        // listen() returns the port actually bound, which for 0 is the one the system chose. A
        // return of 0 means failure and ends the program with status 1, unlike the status 2 used
        // for bad arguments.
        const quint16 bound = server.listen(port);
        if (bound == 0) {
            std::fprintf(stderr, "marlpine-localserver: cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        out << "listening 127.0.0.1:" << bound << '\n';
    }
    out << "ready\n";
    out.flush();
    return app.exec();
}
