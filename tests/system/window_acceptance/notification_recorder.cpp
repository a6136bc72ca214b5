// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for the desktop's notification service, for the window acceptance test: it
// takes org.freedesktop.Notifications on the session bus it is given and writes every
// notification it is sent as one line, "application<TAB>summary<TAB>body", to FILE.
//
//   notification_recorder FILE
//
// Prints "ready" on standard output once it holds the name; ends on SIGTERM.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QVariantMap>

#include <csignal>
#include <cstdio>

class NotificationRecorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationRecorder(const QString &path)
        : m_file(path)
    {
    }
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text); }

public slots:
    uint Notify(const QString &application, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        const QString line = application + QLatin1Char('\t') + summary + QLatin1Char('\t')
            + QString(body).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
        m_file.write(line.toUtf8());
        m_file.flush();
        return ++m_last;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("Varelto tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification_recorder");
    }
    void CloseNotification(uint id) { Q_UNUSED(id); }

private:
    QFile m_file;
    uint m_last = 0;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: notification_recorder FILE\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { std::_Exit(0); }); // nothing to tidy: every line is flushed
    NotificationRecorder recorder(QString::fromLocal8Bit(argv[1]));
    if (!recorder.open()) {
        std::fprintf(stderr, "notification_recorder: cannot write %s\n", argv[1]);
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_recorder: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "notification_recorder.moc"
