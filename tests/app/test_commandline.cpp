// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of tarvoview: options, files and wrong usage.
#include "app/CommandLine.h"

#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the arguments and the whole expected result: Help, Version, the port number
    // with 0 for none, the grab folder, the files, and whether an error text is expected.
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("grab");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing") << QStringList{} << false << false << 0 << QString()
                                 << QStringList{} << false;
        QTest::newRow("a file") << QStringList{"a.tvl"} << false << false << 0 << QString()
                                << QStringList{"a.tvl"} << false;
        // A word that begins with "/" is not read as an option, so it reaches Files unchanged.
        QTest::newRow("the old switch is a file name")
            << QStringList{"/FR82665"} << false << false << 0 << QString()
            << QStringList{"/FR82665"} << false;
        QTest::newRow("--help") << QStringList{"--help"} << true << false << 0 << QString()
                                << QStringList{} << false;
        // Order does not matter: "-h" after a file still sets Help, and the file is still kept.
        QTest::newRow("-h with a file") << QStringList{"x.tvl", "-h"} << true << false << 0
                                        << QString() << QStringList{"x.tvl"} << false;
        QTest::newRow("--version") << QStringList{"--version"} << false << true << 0 << QString()
                                   << QStringList{} << false;
        // Only the number of a COMn name is kept, so "COM7" gives 7; the next rows show that the
        // "=" form and lower case are accepted and that a bare number is taken as it is.
        QTest::newRow("--port COM7 and a file")
            << QStringList{"--port", "COM7", "b.tvl"} << false << false << 7 << QString()
            << QStringList{"b.tvl"} << false;
        QTest::newRow("--port=com12") << QStringList{"--port=com12"} << false << false << 12
                                      << QString() << QStringList{} << false;
        QTest::newRow("--port 3") << QStringList{"--port", "3"} << false << false << 3 << QString()
                                  << QStringList{} << false;
        QTest::newRow("--grab") << QStringList{"--grab", "/tmp/g"} << false << false << 0
                                << QString("/tmp/g") << QStringList{} << false;
        // Each error row expects Port 0 and a non-empty Error: the value is missing, it is a
        // device path rather than a COM name, or it is COM0, which shows that numbering starts at
        // 1.
        QTest::newRow("--port without value")
            << QStringList{"--port"} << false << false << 0 << QString() << QStringList{} << true;
        QTest::newRow("--port not a COM name") << QStringList{"--port", "/dev/ttyUSB0"} << false
                                               << false << 0 << QString() << QStringList{} << true;
        QTest::newRow("--port COM0") << QStringList{"--port", "COM0"} << false << false << 0
                                     << QString() << QStringList{} << true;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << false << 0
                                        << QString() << QStringList{} << true;
    }
    // Help, Version, Port and Grab are compared even when an error is expected, so a failed parse
    // must leave them at their defaults; Files is compared only on success.
    void parse() {
        QFETCH(QStringList, args);
        const TAppOptions o = ParseAppCommandLine(args);
        QTEST(o.Help, "help");
        QTEST(o.Version, "version");
        QTEST(o.Port, "port");
        QTEST(o.Grab, "grab");
        QFETCH(bool, error);
        // Only whether Error is empty is checked, so its wording can change without breaking this
        // test.
        QCOMPARE(!o.Error.isEmpty(), error);
        if (!error) QTEST(o.Files, "files");
    }

    // The version text must begin with the program name and end in three dot-separated numbers;
    // the help text must name each option with its placeholder.
    void texts() {
        QVERIFY(AppVersionText().startsWith(QLatin1String("tarvoview ")));
        QVERIFY(
            AppVersionText().contains(QRegularExpression(QStringLiteral("\\d+\\.\\d+\\.\\d+$"))));
        for (const char* option : {"--help", "--version", "--port COMn", "--grab DIR", "FILE.tvl"})
            QVERIFY2(AppHelpText().contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
