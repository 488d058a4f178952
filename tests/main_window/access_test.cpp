// Who may see and do what: a server address's password shows in no message
// box, output or error of the program, whatever form the address takes,
// and a server role that may only read gets the register read only, in the
// window and on the command line. (A read-only file or folder:
// tests/hardening, run as an unprivileged user.)

#include "startup_fixture.h"

#include <QProcess>
#include <QUrlQuery>

namespace {

struct ProgramRun {
    int status;
    QString said; ///< standard output and error
};

/// Runs the program without a display.
ProgramRun runProgram(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent/pgpass"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TOLVANE_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    return {
        program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
        QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError())};
}

class Secrets : public StartupTest {
protected:
    /// Fails the test where `text` holds any of `secrets`.
    static void expectNone(const QString& text, const QStringList& secrets, const char* where) {
        for (const QString& s : secrets)
            EXPECT_FALSE(text.contains(s)) << where << ": " << text.toStdString();
    }
    /// The test server's socket folder (from the place's own address).
    QString serverHost() const {
        return QUrlQuery(QUrl(place.location()).query()).queryItemValue(QStringLiteral("host"));
    }
};

TEST_F(Secrets, NoPasswordInAnyMessageOrOutputWhateverTheAddressForm) {
    // Nothing listens on port 1: each address fails at once, after its
    // password was read.
    struct Form {
        const char* what;
        QString address;
        QStringList secrets; ///< what of the password must never show
    };
    const Form forms[] = {
        {"in the user information", "postgresql://clerk:Sesame42@127.0.0.1:1/office", {"Sesame42"}},
        {"holding '#' and '?'",
         "postgresql://clerk:Ses#ame?42@127.0.0.1:1/office",
         {"Ses#ame", "ame?42"}},
        {"with a list of hosts",
         "postgresql://clerk:Sesame42@127.0.0.1:1,127.0.0.1:2/office",
         {"Sesame42"}},
        {"as a parameter",
         "postgres://clerk@127.0.0.1:1/office?sslmode=disable&password=Sesame42",
         {"Sesame42"}},
        {"as an encoded parameter",
         "postgresql:///office?host=127.0.0.1&port=1&pass%77ord=Sesame42",
         {"Sesame42"}},
        {"percent-encoded",
         "postgresql://clerk:Ses%23ame42@127.0.0.1:1/office",
         {"Ses%23ame42", "Ses#ame42"}},
        {"that libpq cannot read",
         "postgresql://clerk:Sesame42%zz@127.0.0.1:1/office",
         {"Sesame42"}},
        {"with an IPv6 host left open", "postgresql://clerk:Sesame42@[::1/office", {"Sesame42"}},
    };
    store::Database::create(dataFile(QStringLiteral("Veld.MDB"))); // a source to copy
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const QString shown = store::shownLocation(f.address);
        expectNone(shown, f.secrets, "shown");
        EXPECT_TRUE(shown.startsWith(f.address.section(QLatin1Char(':'), 0, 0)))
            << shown.toStdString();

        options.server = f.address;
        const auto [status, box] = startReporting();
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(box.isEmpty());
        expectNone(box, f.secrets, "start-up box");
        window.reset();
        session::program::reset();

        const ProgramRun exported = runProgram(
            {QStringLiteral("--export"), f.address, data.filePath(QStringLiteral("out.csv"))});
        EXPECT_EQ(exported.status, 1);
        expectNone(exported.said, f.secrets, "--export");
        const ProgramRun copied =
            runProgram({QStringLiteral("--copy-register"), data.path(), f.address});
        EXPECT_EQ(copied.status, 1);
        expectNone(copied.said, f.secrets, "--copy-register");
    }

    // A server that asks for the password: taken, refused, and missing.
    if (!onServer())
        return;
    const QString role = QStringLiteral("keeper_") + place.database();
    ASSERT_EQ(
        place.serverSql(QStringLiteral("DO $$ BEGIN CREATE ROLE password_users; EXCEPTION WHEN "
                                       "duplicate_object OR unique_violation THEN NULL; END $$; "
                                       "CREATE ROLE %1 LOGIN PASSWORD 'Ses#ame?42' IN ROLE "
                                       "password_users; GRANT CREATE ON SCHEMA public TO %1")
                            .arg(role)),
        QString());
    const auto address = [&](const QString& password) {
        return QStringLiteral("postgresql://%1%2@/%3?host=%4")
            .arg(role, password.isEmpty() ? QString() : QLatin1Char(':') + password,
                 place.database(), serverHost());
    };
    const QStringList secrets{QStringLiteral("Ses#ame"), QStringLiteral("ame?42")};
    const ProgramRun copied =
        runProgram({QStringLiteral("--copy-register"), data.path(), address("Ses#ame?42")});
    EXPECT_EQ(copied.status, 0) << copied.said.toStdString();
    EXPECT_TRUE(copied.said.contains(QStringLiteral("a new register")))
        << copied.said.toStdString();
    expectNone(copied.said, secrets, "--copy-register");
    const ProgramRun wrong = runProgram({QStringLiteral("--export"), address("Ses#ame?43"),
                                         data.filePath(QStringLiteral("out.csv"))});
    EXPECT_TRUE(wrong.said.contains(QStringLiteral("wrong password"))) << wrong.said.toStdString();
    expectNone(wrong.said, {QStringLiteral("Ses#ame")}, "wrong password");
    const ProgramRun none = runProgram(
        {QStringLiteral("--export"), address({}), data.filePath(QStringLiteral("out.csv"))});
    EXPECT_TRUE(none.said.contains(QStringLiteral("~/.pgpass"))) << none.said.toStdString();
    place.serverSql(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

class ReadOnlyWindow : public StartupTest {};

TEST_F(ReadOnlyWindow, ARoleThatMaySelectOnlyReadsExportsAndBacksUpButChangesNothing) {
    if (!onServer())
        GTEST_SKIP() << "a server role's case; a read-only file: tests/hardening";
    makeNumbered(3);
    const QString reader = QStringLiteral("auditor_") + place.database();
    ASSERT_EQ(place.serverSql(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT SELECT ON ALL TABLES "
                                             "IN SCHEMA public TO %1; GRANT SELECT ON ALL "
                                             "SEQUENCES IN SCHEMA public TO %1")
                                  .arg(reader)),
              QString());
    options.server = place.uriAs(reader);
    frmMain& w = start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Arkelby (read only)"));
    EXPECT_EQ(w.grdInfo->model()->rowCount(), 3);
    for (const QWidget* off : {w.cmdAdd, w.cmdChange, w.cmdDelete})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_FALSE(w.mnuMaintenanceTypes->isEnabled());
    EXPECT_TRUE(w.mnuFileExportList->isEnabled());
    EXPECT_TRUE(w.mnuFilePrint->isEnabled());
    EXPECT_EQ(errorOf([] { session::program::rsRecordPtr->deleteCurrent(); }),
              store::err::ReadOnly);
    window.reset();
    session::program::reset();

    const ProgramRun exported = runProgram(
        {QStringLiteral("--export"), options.server, data.filePath(QStringLiteral("list.csv"))});
    EXPECT_EQ(exported.status, 0) << exported.said.toStdString();
    const ProgramRun backup = runProgram(
        {QStringLiteral("--backup"), options.server, data.filePath(QStringLiteral("copy.mdb"))});
    EXPECT_EQ(backup.status, 0) << backup.said.toStdString();
    EXPECT_TRUE(backup.said.contains(QStringLiteral("3 documents"))) << backup.said.toStdString();

    EXPECT_EQ(store::Database::open(place.location())
                  .openRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM Documents"))
                  ->field(QStringLiteral("n"))
                  .toInt(),
              3);
    place.serverSql(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(reader));
}

} // namespace
