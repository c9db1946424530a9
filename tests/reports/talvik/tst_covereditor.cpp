#include "TestRegistry.h"

#include "reports/talvik/CoverEditor.h"
#include "reports/talvik/CoverPage.h"

#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records what the editor does with its box; the "typed" text is what a user
// left in it.
class RecordingBox : public CoverEditBox
{
public:
    QString Text() const override { return typed; }
    void Open(int item, const QString& text) override
    {
        log.append(u"open%1:%2"_s.arg(item).arg(text));
        typed = text;
        visible = true;
    }
    void Hide() override
    {
        log.append(u"hide"_s);
        visible = false;
    }

    QString typed;
    QStringList log;
    bool visible = false;
};

// A laid-out cover with a recorded box and a recorded store.
struct EditorFixture
{
    EditorFixture()
    {
        page.Initialise(1000, 700);
        page.LayoutItems(1000, 700);
    }

    CoverPage page;
    RecordingBox box;
    QStringList written;
    bool savesSucceed = true;
    CoverEditor editor{page, box, [this](const QString& value, int index) {
        written.append(u"%1=%2"_s.arg(index).arg(value));
        return savesSucceed;
    }};
};

} // namespace

// The click sequences of click-to-edit: which keys are written, where the box goes.
class TestCoverEditor : public QObject
{
    Q_OBJECT

private slots:
    void clicks_data();
    void clicks();
    void closeCommitsTheOpenEdit();
    void failedSaveKeepsTheText();
};

void TestCoverEditor::clicks_data()
{
    // Steps: "cN" clicks item N's value, "p" a place on the page with no item,
    // "o" outside the page, "t<text>" types over the box's text ('_' for a blank).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("saves");      // index=value;...
    QTest::addColumn<QString>("box");        // the box's calls
    QTest::addColumn<int>("editing");
    QTest::newRow("edit, next item, outside")
        << u"c5 tA c6 tB o"_s << u"5=A;6=B"_s << u"open5:;open6:;hide"_s << -1;
    QTest::newRow("same item again reopens with the committed text")
        << u"c5 tX c5"_s << u"5=X"_s << u"open5:;open5:X"_s << 5;
    QTest::newRow("untouched text is written too")
        << u"c10 c11"_s << u"10=98.0"_s << u"open10:98.0;open11:79.0"_s << 11;
    QTest::newRow("page without item commits and hides")
        << u"c7 tRoad_1 p"_s << u"7=Road 1"_s << u"open7:;hide"_s << -1;
    QTest::newRow("outside with nothing open writes nothing")
        << u"o p"_s << u""_s << u"hide;hide"_s << -1;
    QTest::newRow("emptied value stays empty")
        << u"c1 t o c1"_s << u"1="_s << u"open1:区站号 00001;hide;open1:"_s << 1;
}

void TestCoverEditor::clicks()
{
    QFETCH(QString, steps);
    QFETCH(QString, saves);
    QFETCH(QString, box);
    QFETCH(int, editing);

    EditorFixture f;
    CoverPage& page = f.page;
    RecordingBox& recorder = f.box;
    CoverEditor& editor = f.editor;
    QStringList& written = f.written;
    for (const QString& step : steps.split(u' ')) {
        if (step.startsWith(u'c'))
            editor.OnLButtonUp(page.Item(step.mid(1).toInt()).valueRect.center());
        else if (step == u"p")
            editor.OnLButtonUp(page.PageRect().topLeft() + QPoint(400, 400));
        else if (step == u"o")
            editor.OnLButtonUp(page.PageRect().topLeft() - QPoint(5, 5));
        else if (step.startsWith(u't'))
            recorder.typed = step.mid(1).replace(u'_', u' ');
    }
    QCOMPARE(written.join(u';'), saves);
    QCOMPARE(recorder.log.join(u';'), box);
    QCOMPARE(editor.EditingIndex(), editing);
    QCOMPARE(recorder.visible, editing >= 0);
}

void TestCoverEditor::closeCommitsTheOpenEdit()
{
    EditorFixture f;
    QVERIFY(f.editor.CommitOpenEdit());
    QVERIFY(f.written.isEmpty());
    f.editor.OnLButtonUp(f.page.Item(19).valueRect.center());
    f.box.typed = u"李四"_s;
    QVERIFY(f.editor.CommitOpenEdit());
    QCOMPARE(f.written, QStringList{u"19=李四"_s});
    QCOMPARE(f.page.Item(19).value, u"李四"_s);
    QCOMPARE(f.editor.EditingIndex(), -1);
    QVERIFY(!f.box.visible);
}

void TestCoverEditor::failedSaveKeepsTheText()
{
    EditorFixture f;
    f.savesSucceed = false;
    f.editor.OnLButtonUp(f.page.Item(8).valueRect.center());
    f.box.typed = u"39°48′"_s;
    QVERIFY(!f.editor.CommitOpenEdit());
    // The page still shows what the user typed.
    QCOMPARE(f.page.Item(8).value, u"39°48′"_s);
}

CORVANE_TEST(TestCoverEditor)
#include "tst_covereditor.moc"
