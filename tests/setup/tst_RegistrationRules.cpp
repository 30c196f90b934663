// ctest-labels: unit
// Registration field rules: whole Unicode, lengths, matching passwords, control characters in the
// e-mail, Polish letters and white space.
#include "setup/RegistrationRules.h"

#include <QtTest>

using namespace vantorel;

// Data-driven QtTest: each _data slot adds columns and rows, and the slot of the same name without
// the suffix reads them with QFETCH, so column names and types must match on both sides.
class tst_RegistrationRules : public QObject {
    Q_OBJECT

private slots:
    // Rows for ValidateRegistrationInput. Each row expects only one message, so rows that break
    // several rules show which check comes first: incomplete character, then length on the trimmed
    // text, then the other rules.
    void validate_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("inverter");
        QTest::addColumn<QString>("bms");
        QTest::addColumn<QString>("pl");  // empty: accepted
        QTest::addColumn<QString>("en");

        // pw has 8 characters, exactly the lowest length the password takes. Rows that reuse it
        // for password and repeat pass both password rules and fail only on the field under test.
        const QString pw = "secret12";
        QTest::newRow("all good") << "user1234" << pw << pw << "a@b.pl" << "Deye" << "JK" << ""
                                  << "";
        // "user123" has 7 characters, one below the 8-20 login range. Rows with 21 and 20
        // characters pin the upper bound as inclusive.
        QTest::newRow("login 7") << "user123" << pw << pw << "a@b.pl" << "Deye" << "JK"
                                 << "Login: wymagana dlugosc 8-20 znakow."
                                 << "Login: required length is 8-20 characters.";
        QTest::newRow("login 21") << QString(21, u'u') << pw << pw << "a@b.pl" << "Deye" << "JK"
                                  << "Login: wymagana dlugosc 8-20 znakow."
                                  << "Login: required length is 8-20 characters.";
        QTest::newRow("login 20") << QString(20, u'u') << pw << pw << "a@b.pl" << "Deye" << "JK"
                                  << "" << "";
        // Eight spaces give the length message rather than the whitespace one. So the login is
        // measured after trimming, and length is tested before whitespace.
        QTest::newRow("login blank") << QString(8, u' ') << pw << pw << "a@b.pl" << "Deye" << "JK"
                                     << "Login: wymagana dlugosc 8-20 znakow."
                                     << "Login: required length is 8-20 characters.";
        QTest::newRow("password short") << "user1234" << "short12" << "short12" << "a@b.pl"
                                         << "Deye" << "JK"
                                         << "Haslo: wymagana dlugosc 8-20 znakow."
                                         << "Password: required length is 8-20 characters.";
        QTest::newRow("passwords differ") << "user1234" << pw << "secret13" << "a@b.pl" << "Deye"
                                          << "JK" << "Hasla nie sa takie same."
                                          << "Passwords do not match.";
        QTest::newRow("email 5 with blanks") << "user1234" << pw << pw << "  a@b.p  " << "Deye"
                                             << "JK" << "E-mail: wymagana dlugosc 6-20 znakow."
                                             << "Email: required length is 6-20 characters.";
        QTest::newRow("email 6 with blanks") << "user1234" << pw << pw << "  a@b.pl  " << "Deye"
                                             << "JK" << "" << "";
        const QString emailMsgPl = "E-mail nie moze zawierac znakow sterujacych (np. konca linii).";
        const QString emailMsgEn = "Email cannot contain control characters (such as line breaks).";
        // CR LF, NUL and the C1 control U+0085 inside the address are refused with the
        // control-character message. The "around" row shows the same CR LF at both ends is removed
        // with the blanks and accepted.
        QTest::newRow("email with CR LF inside") << "user1234" << pw << pw << "a@b.pl\r\nBcc:x" << "Deye"
                                                 << "JK" << emailMsgPl << emailMsgEn;
        QTest::newRow("email with NUL inside") << "user1234" << pw << pw << QStringLiteral("a@b.pl") + QChar(0) + "x"
                                               << "Deye" << "JK" << emailMsgPl << emailMsgEn;
        QTest::newRow("email with C1 control") << "user1234" << pw << pw << QStringLiteral("a@b\u0085.pl") << "Deye"
                                               << "JK" << emailMsgPl << emailMsgEn;
        QTest::newRow("email with CR LF around") << "user1234" << pw << pw << "\r\na@b.pl\r\n" << "Deye"
                                                 << "JK" << "" << "";
        QTest::newRow("length before control") << "user1234" << pw << pw << "a@b.pl\r\n" + QString(15, u'x')
                                                       << "Deye" << "JK" << "E-mail: wymagana dlugosc 6-20 znakow."
                                                       << "Email: required length is 6-20 characters.";
        // Three spaces trim to nothing, below the 1-character minimum for the inverter model. In
        // the next row, 31 characters for the BMS model is one past its maximum of 30.
        QTest::newRow("inverter blank") << "user1234" << pw << pw << "a@b.pl" << "   " << "JK"
                                        << "Model falownika: wymagana dlugosc 1-30 znakow."
                                        << "Inverter model: required length is 1-30 characters.";
        QTest::newRow("bms 31") << "user1234" << pw << pw << "a@b.pl" << "Deye"
                                << QString(31, u'b')
                                << "Model BMS: wymagana dlugosc 1-30 znakow."
                                << "BMS model: required length is 1-30 characters.";
        const QString loginMsgPl = "Login nie moze zawierac polskich znakow ani spacji (takze na "
                                   "poczatku i koncu).";
        const QString loginMsgEn = "Login cannot contain Polish characters or whitespace, "
                                   "including at the beginning or end.";
        QTest::newRow("login leading blank") << " userabcd" << pw << pw << "a@b.pl" << "Deye"
                                             << "JK" << loginMsgPl << loginMsgEn;
        // A z followed by combining dot above counts as a Polish letter, like the precomposed ż
        // two rows below. An e followed by combining acute is accepted, since that letter is not
        // Polish.
        QTest::newRow("login z + dot above") << QStringLiteral("userz\u0307ab") << pw << pw
                                             << "a@b.pl" << "Deye" << "JK" << loginMsgPl
                                             << loginMsgEn;
        QTest::newRow("login e + acute") << QStringLiteral("usere\u0301ab") << pw << pw
                                         << "a@b.pl" << "Deye" << "JK" << "" << "";
        QTest::newRow("login precomposed") << QStringLiteral("userżabc") << pw << pw << "a@b.pl"
                                           << "Deye" << "JK" << loginMsgPl << loginMsgEn;
        // The no-break space U+00A0 counts as whitespace for the login rule, not only the ASCII
        // space.
        QTest::newRow("login no-break space") << QStringLiteral("user\u00a0abc") << pw << pw
                                              << "a@b.pl" << "Deye" << "JK" << loginMsgPl
                                              << loginMsgEn;
        // The password has its own wording of the same rule, caught by a tab here and by ą in the
        // next row. Repeat equals password, so the match rule is not what fails.
        QTest::newRow("password tab") << "user1234" << "secret\t12" << "secret\t12" << "a@b.pl"
                                      << "Deye" << "JK"
                                      << "Haslo nie moze zawierac polskich znakow ani spacji "
                                         "(takze na poczatku i koncu)."
                                      << "Password cannot contain Polish characters or "
                                         "whitespace, including at the beginning or end.";
        QTest::newRow("password Polish letter") << "user1234" << QStringLiteral("sekretąab")
                                                << QStringLiteral("sekretąab") << "a@b.pl" << "Deye" << "JK"
                                                << "Haslo nie moze zawierac polskich znakow ani spacji "
                                                   "(takze na poczatku i koncu)."
                                                << "Password cannot contain Polish characters or "
                                                   "whitespace, including at the beginning or end.";
        // Half of a character pair is stored as "?": refused in every field before its other rules.
        const QString end = QStringLiteral(": tekst zawiera niepełny znak Unicode. Wpisz go ponownie.");
        const QString endEn = QStringLiteral(": the text holds an incomplete Unicode character. Please type it again.");
        // Each is a single UTF-16 code unit from a surrogate pair. Appended alone or in swapped
        // order they form an incomplete character, which every field refuses using its own name
        // before the shared tail end or endEn.
        const QString high(QChar(0xD83D)), low(QChar(0xDE00));
        QTest::newRow("login with a lone high surrogate") << "user123" + high << pw << pw << "a@b.pl" << "Deye" << "JK"
                                                          << "Login" + end << "Login" + endEn;
        // "u" plus one low surrogate is only 2 code units, below the login minimum. Yet the
        // incomplete-character message is expected, so that check runs before the length check.
        QTest::newRow("short login with a lone surrogate") << "u" + low << pw << pw << "a@b.pl" << "Deye" << "JK"
                                                           << "Login" + end << "Login" + endEn;
        QTest::newRow("password with a lone low surrogate") << "user1234" << "secret1" + low << "secret1" + low
                                                            << "a@b.pl" << "Deye" << "JK" << "Haslo" + end
                                                            << "Password" + endEn;
        // Low followed by high is no valid pair, so the e-mail is refused although it holds both
        // halves.
        QTest::newRow("surrogates in the wrong order") << "user1234" << pw << pw << "a@b" + low + high + ".pl" << "Deye"
                                                       << "JK" << "E-mail" + end << "Email" + endEn;
        QTest::newRow("inverter model with a lone surrogate") << "user1234" << pw << pw << "a@b.pl" << "Deye " + high
                                                              << "JK" << "Model falownika" + end
                                                              << "Inverter model" + endEn;
        QTest::newRow("BMS model with a lone surrogate") << "user1234" << pw << pw << "a@b.pl" << "Deye" << low + "JK"
                                                         << "Model BMS" + end << "BMS model" + endEn;
        // High then low in this order form one whole character, and the inverter model is
        // accepted.
        QTest::newRow("whole pair in a model") << "user1234" << pw << pw << "a@b.pl" << "Deye " + high + low << "JK"
                                               << "" << "";
        // "ż" is 1 character long, so the length message is expected before the Polish-letter rule
        // is reached.
        QTest::newRow("length before letters") << QStringLiteral("ż") << pw << pw << "a@b.pl"
                                               << "Deye" << "JK"
                                               << "Login: wymagana dlugosc 8-20 znakow."
                                               << "Login: required length is 8-20 characters.";
    }
    // Runs one row. The return value must be true exactly when pl is empty, and the out parameter
    // must then carry both expected messages.
    void validate()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, email);
        QFETCH(QString, inverter);
        QFETCH(QString, bms);
        QFETCH(QString, pl);
        QFETCH(QString, en);
        // On accepted rows the comparisons with empty pl and en require m to hold no message after
        // the call.
        TBiText m;
        QCOMPARE(ValidateRegistrationInput(login, password, repeat, email, inverter, bms, m),
                 pl.isEmpty());
        QCOMPARE(m.pl, pl);
        QCOMPARE(m.en, en);
    }

    // Rows for ContainsPolishLetter. found is the exact text reported through the out parameter:
    // either one precomposed letter or a base letter together with its combining mark.
    void polishLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");  // empty: none
        QTest::newRow("ascii") << "abcdef" << "";
        QTest::newRow("capital") << QStringLiteral("xŹy") << QStringLiteral("Ź");
        // o with combining acute is reported as both code units. Ogonek on i, dot above on c, a
        // combining acute with no base letter, and German letters report nothing.
        QTest::newRow("o + acute") << QStringLiteral("xo\u0301") << QStringLiteral("o\u0301");
        QTest::newRow("a + ogonek") << QStringLiteral("a\u0328") << QStringLiteral("a\u0328");
        QTest::newRow("E + ogonek") << QStringLiteral("E\u0328") << QStringLiteral("E\u0328");
        QTest::newRow("i + ogonek") << QStringLiteral("i\u0328") << "";
        QTest::newRow("c + dot above") << QStringLiteral("c\u0307") << "";
        QTest::newRow("lone acute") << QStringLiteral("\u0301abc") << "";
        QTest::newRow("german") << QStringLiteral("äöüß") << "";
    }
    // When found is empty, got must also stay empty, so the call may not fill the out parameter on
    // a miss.
    void polishLetters()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        QString got;
        QCOMPARE(ContainsPolishLetter(text, &got), !found.isEmpty());
        QCOMPARE(got, found);
    }

    // Rows for ContainsWhitespace. found is the UTF-16 code the call reports, or -1 for none.
    // Control 0x01, the space 32 and the ideographic space U+3000 count as whitespace, while DEL
    // 0x7F does not.
    void whitespace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");  // -1: none
        QTest::newRow("none") << "abc" << -1;
        QTest::newRow("control 1") << QStringLiteral("a\x01") << 1;
        QTest::newRow("space") << "a b" << 32;
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000") << 0x3000;
        QTest::newRow("DEL is no white space") << QStringLiteral("a\x7f") << -1;
    }
    // c is checked only when a hit is expected, so the test places no requirement on it after a
    // miss.
    void whitespace()
    {
        QFETCH(QString, text);
        QFETCH(int, found);
        QChar c;
        QCOMPARE(ContainsWhitespace(text, &c), found >= 0);
        if (found >= 0) QCOMPARE(int(c.unicode()), found);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication, since these slots use no GUI
// or event-loop objects.
QTEST_APPLESS_MAIN(tst_RegistrationRules)
#include "tst_RegistrationRules.moc"
