// ctest-labels: unit
// The status line's rule: the newest action speaks; an older action's later words, a reserved
// action overtaken before it spoke, and a repeated notice are dropped; the line speaks the
// language chosen now.
#include "common/LanguageTables.h"
#include "common/StatusLine.h"

#include <QHash>
#include <QTest>

using namespace vantorel;

// Each test drives a TStatusLine through the TStatusAction handles that Begin and Reserve return.
// The callback passed to the constructor is how a test sees every text put on the line, and Text()
// gives what the line holds at the end.
class TestStatusLine : public QObject {
    Q_OBJECT

private slots:
    // Each step: "begin A text", "reserve A", "show A text", "notice text"; the line's text
    // after the last step and what was put on it, in order.
    void newestActionSpeaks_data()
    {
        // A step is one action on the line, in the string form that newestActionSpeaks reads. The
        // letter after "begin", "reserve" or "show" names the action handle.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("shown");
        // shown holds "wait" as well as "done": both of one action's texts reach the callback, and
        // the later one replaces the earlier.
        QTest::newRow("an action's outcome replaces its start")
            << QStringList{"begin A wait", "show A done"} << "done" << QStringList{"wait", "done"};
        QTest::newRow("a refusal after a success")
            << QStringList{"begin A wait", "show A done", "reserve B", "show B refused"} << "refused"
            << QStringList{"wait", "done", "refused"};
        QTest::newRow("a failure after a success")
            << QStringList{"begin A wait", "show A done", "begin B wait", "show B error"} << "error"
            << QStringList{"wait", "done", "wait", "error"};
        // B began after A, so A's "loaded" is dropped even though it arrives before B's result.
        // "saved" is then put as usual.
        QTest::newRow("a late completion after a newer action")
            << QStringList{"begin A loading", "begin B saving", "show A loaded", "show B saved"} << "saved"
            << QStringList{"loading", "saving", "saved"};
        QTest::newRow("a late completion after a newer action's result")
            << QStringList{"begin A loading", "begin B saving", "show B saved", "show A loaded"} << "saved"
            << QStringList{"loading", "saving", "saved"};
        QTest::newRow("a reserved action speaks when nothing started after it")
            << QStringList{"begin A done", "reserve B", "show B failed"} << "failed" << QStringList{"done", "failed"};
        // B was reserved before A began and had not spoken yet, so its "failed" is dropped and no
        // text of B appears in shown.
        QTest::newRow("a reserved action overtaken before it spoke stays silent")
            << QStringList{"reserve B", "begin A saving", "show B failed", "show A saved"} << "saved"
            << QStringList{"saving", "saved"};
        QTest::newRow("a reserved action that spoke keeps the line for its later words")
            << QStringList{"reserve B", "show B one", "show B two"} << "two" << QStringList{"one", "two"};
        // "begin B" has no words after the name, so its text is empty. The empty text is still put
        // on the line and clears it.
        QTest::newRow("an empty start clears the line")
            << QStringList{"begin A done", "begin B"} << "" << QStringList{"done", ""};
        QTest::newRow("a notice shows, the running action keeps the line")
            << QStringList{"begin A wait", "notice link", "show A done"} << "done"
            << QStringList{"wait", "link", "done"};
        // The second "mode" equals the previous notice, so it is dropped even though the line now
        // says "done". The next row shows that a different notice text goes through.
        QTest::newRow("a repeated notice leaves an action's result")
            << QStringList{"notice mode", "begin A wait", "show A done", "notice mode"} << "done"
            << QStringList{"mode", "wait", "done"};
        QTest::newRow("a changed notice is news")
            << QStringList{"notice up", "begin A done", "notice down"} << "down" << QStringList{"up", "done", "down"};
        // After the empty start the line is empty, and there the same notice is put again.
        QTest::newRow("a repeated notice on an empty line shows")
            << QStringList{"notice mode", "begin A", "notice mode"} << "mode" << QStringList{"mode", "", "mode"};
        // Two reads behind pages, reserved one after the other.
        QTest::newRow("of two reservations the older speaking first leaves the newer its turn")
            << QStringList{"reserve A", "reserve B", "show A older", "show B newer"} << "newer"
            << QStringList{"older", "newer"};
        // B was reserved later but spoke first, so it takes the line. A's later "older" is dropped
        // and never reaches the callback.
        QTest::newRow("of two reservations the newer speaking first keeps the line")
            << QStringList{"reserve A", "reserve B", "show B newer", "show A older"} << "newer"
            << QStringList{"newer"};
        // C began after A's reservation, which silences A. B was reserved after C, so B still
        // speaks over C's "started".
        QTest::newRow("an action begun between two reservations silences the older only")
            << QStringList{"reserve A", "begin C started", "reserve B", "show A older", "show B newer"} << "newer"
            << QStringList{"started", "newer"};
    }
    void newestActionSpeaks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, line);
        QFETCH(QStringList, shown);
        QStringList put;
        // Collects the pl text of each call the line makes, in order, for comparison with shown at
        // the end.
        TStatusLine status([&put](const TBiText &text) { put << text.pl; });
        // Keyed by the letter in a step. operator[] default-constructs a handle for an unknown
        // name, and that handle's Show does nothing, as currentFollowsTheNewestAction checks.
        QHash<QString, TStatusAction> actions;
        for (const QString &step : steps) {
            // Words from the third on form the text. A notice has no name, so its text begins at
            // the second word.
            const QStringList w = step.split(QLatin1Char(' '));
            const QString text = w.mid(2).join(QLatin1Char(' '));
            if (w[0] == "begin") actions[w[1]] = status.Begin(TBiText::Same(text));
            else if (w[0] == "reserve") actions[w[1]] = status.Reserve();
            else if (w[0] == "show") actions[w[1]].Show(TBiText::Same(text));
            else if (w[0] == "notice") status.Notice(TBiText::Same(w.mid(1).join(QLatin1Char(' '))));
            else QFAIL(qPrintable(step));
        }
        QCOMPARE(status.Text(), line);
        QCOMPARE(put, shown);
    }

    void currentFollowsTheNewestAction()
    {
        // An empty callback: this test reads only IsCurrent and Text.
        TStatusLine status({});
        const TStatusAction a = status.Begin(TBiText::Same(QStringLiteral("a")));
        const TStatusAction reserved = status.Reserve();
        // A reservation that has not spoken does not take currency from the running action, so
        // both report current here.
        QVERIFY(a.IsCurrent());
        QVERIFY(reserved.IsCurrent());
        const TStatusAction copy = reserved;
        // Showing through the copy makes the original handle current as well, so the copies share
        // one state.
        copy.Show(TBiText::Same(QStringLiteral("r")));  // the copy speaks for the reservation
        QVERIFY(reserved.IsCurrent());
        QVERIFY(!a.IsCurrent());
        // A notice does not change which action is current.
        status.Notice(TBiText::Same(QStringLiteral("n")));
        QVERIFY(reserved.IsCurrent());
        status.Begin(TBiText::Same(QStringLiteral("b")));
        QVERIFY(!reserved.IsCurrent());
        // A default-constructed handle belongs to no line. It is never current, and its Show
        // leaves the line at "b".
        QVERIFY(!TStatusAction().IsCurrent());
        TStatusAction().Show(TBiText::Same(QStringLiteral("nothing")));
        QCOMPARE(status.Text(), QStringLiteral("b"));
    }

    // A handle kept after its line is destroyed stays usable: it reports not current, and Show
    // does nothing instead of reaching the destroyed line.
    void anActionOutlivesItsLine()
    {
        TStatusAction kept;
        {
            TStatusLine status({});
            kept = status.Begin(TBiText::Same(QStringLiteral("a")));
        }
        QVERIFY(!kept.IsCurrent());
        kept.Show(TBiText::Same(QStringLiteral("late")));  // no line: nothing happens
    }

    // What the line says is kept in both languages: it reads in the language chosen when read,
    // and a notice in the other language is no news.
    void textFollowsTheLanguage()
    {
        QList<TBiText> put;
        TStatusLine status([&put](const TBiText &text) { put << text; });
        const TBiText loaded{QStringLiteral("Odczytano dane wykresow."), QStringLiteral("Charts loaded.")};
        const TStatusAction read = status.Reserve();
        // Text is read at each language index after the show, so the line keeps both language
        // forms of what was shown, not only the one chosen at the time.
        read.Show(loaded);
        LanguageState().SetIndex(0);
        QCOMPARE(status.Text(), loaded.pl);
        LanguageState().SetIndex(1);
        QCOMPARE(status.Text(), loaded.en);
        const TBiText link{QStringLiteral("Połaczenie USB OK "), QStringLiteral("USB Connection OK ")};
        status.Notice(link);
        // The second, equal notice is dropped, so put holds loaded and link once each.
        status.Notice(link);
        QCOMPARE(status.Text(), link.en);
        QCOMPARE(put, (QList<TBiText>{loaded, link}));
        // The language index is shared state. Putting it back to 0 keeps this test's choice from
        // reaching later tests.
        LanguageState().SetIndex(0);
    }
};

QTEST_MAIN(TestStatusLine)
#include "tst_StatusLine.moc"
