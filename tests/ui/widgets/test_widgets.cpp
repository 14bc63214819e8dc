/*
 * Tests the program's form widgets with simulated typing. Each test builds a widget, types text
 * ending with Return through `type()` or QTest, then checks the text shown, the parsed value, the
 * signals emitted and any messages shown. The `Widgets` fixture sends the messages the widgets
 * show into `messages` and saves the regional formats so that a test can change them and
 * `TearDown()` can restore them. Each case sets the date or decimal format before it builds its
 * widget.
 */
#include "session/mainmod.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Zv;

namespace {

// Captures the messages the controls show; restores the program's formats afterwards.
class Widgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests change `shortDateFormat` and `decimalSeparator`, so the formats are saved here and
        // put back in `TearDown()`; otherwise a later test would run under the changed formats.
        saved = mainMod().regional;
        // Only the text is kept. Tests count the captured texts to tell whether a widget refused
        // its input.
        mainMod().message = [this](MessageKind, const QString &, const QString &text) {
            messages << text;
        };
    }
    void TearDown() override
    {
        mainMod().regional = saved;
        // The lambda captures `this`, so it is cleared before the fixture is destroyed.
        mainMod().message = nullptr;
    }
    // Types the text and presses Enter, as a user ends editing.
    static void type(QLineEdit &edit, const QString &text)
    {
        // Tests reuse one edit for several entries, so the old text is cleared first; without this
        // the typed keys would be appended to it.
        edit.clear();
        QTest::keyClicks(&edit, text);
        // Return ends editing, which is when the tests expect the widget to parse, reformat and
        // validate its text.
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    QStringList messages;
    RegionalFormats saved;
};

} // namespace

TEST_F(Widgets, DateEditReadsTheShortDateOrderWithOrWithoutSeparators)
{
    struct Case
    {
        const char *format, *typed, *shown, *iso;
    };
    // Worked case: "290212" under dd-MM-yyyy is read as 29, 02, 12, and the two-digit year becomes
    // 2012. Because 2012 is a leap year the date exists, is shown as 29-02-2012 and gives the ISO
    // date 2012-02-29.
    const Case cases[] = {
        {"dd-MM-yyyy", "01-02-2012", "01-02-2012", "2012-02-01"},
        {"dd-MM-yyyy", "1/2/2012", "01-02-2012", "2012-02-01"},
        {"dd-MM-yyyy", "01022012", "01-02-2012", "2012-02-01"},
        {"dd-MM-yyyy", "290212", "29-02-2012", "2012-02-29"},
        {"yyyy-MM-dd", "20120201", "2012-02-01", "2012-02-01"},
        {"MM/dd/yyyy", "02/01/2012", "02/01/2012", "2012-02-01"},
    };
    for (const Case &c : cases) {
        mainMod().regional.shortDateFormat = QString::fromLatin1(c.format);
        DateEdit edit;
        QSignalSpy edited(&edit, &FieldEdit::valueEdited);
        type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.format << " " << c.typed;
        EXPECT_EQ(edit.isoText(), QString::fromLatin1(c.iso)) << c.typed;
        // Each accepted entry emits `valueEdited` exactly once.
        EXPECT_EQ(edited.count(), 1);
    }
    // No case, including those typed with other separators or with none, produces a message.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Widgets, DateEditRefusesDatesThatDoNotExist)
{
    mainMod().regional.shortDateFormat = QStringLiteral("dd-MM-yyyy");
    DateEdit edit;
    QSignalSpy edited(&edit, &FieldEdit::valueEdited);
    type(edit, QStringLiteral("30-02-2012"));
    // 30 February is refused with a single message, and `valueEdited` is not emitted for it.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Data Inválida! Escreva a data na forma dd-mm-aaaa."));
    // Named, the field's message says which field it is about and what was typed.
    edit.setFieldName(QStringLiteral("Data Nascimento"));
    EXPECT_FALSE(edit.check());
    // `value(1)` returns an empty string when there is no second message, so a missing message
    // fails the comparison instead of indexing out of range.
    EXPECT_EQ(messages.value(1), QStringLiteral("Data Nascimento: 30-02-2012\n"
                                                "Data Inválida! Escreva a data na forma dd-mm-aaaa."));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_FALSE(edit.isValid());
    EXPECT_FALSE(edit.date().isValid());
    // The text stays for correction; check() before saving refuses it again.
    EXPECT_EQ(edit.text(), QStringLiteral("30-02-2012"));
    EXPECT_FALSE(edit.check());
    // An empty field is valid and has no date.
    edit.setIsoText(QString());
    EXPECT_TRUE(edit.check());
    EXPECT_TRUE(edit.isoText().isEmpty());
    edit.setIsoText(QStringLiteral("2011-12-31"));
    EXPECT_EQ(edit.text(), QStringLiteral("31-12-2011"));
}

TEST_F(Widgets, TimeEditWritesHoursAndMinutes)
{
    struct Case
    {
        const char *typed, *shown;
        int minutes;
    };
    // Worked case: "730" is read as 7 hours 30 minutes, so 7*60+30 = 450. "24" and "12:60" are out
    // of range, so their text is left as typed, `minutes()` returns -1 and one message is shown.
    const Case cases[] = {
        {"7", "07:00", 420},     {"730", "07:30", 450}, {"0730", "07:30", 450},
        {"7:5", "07:05", 425},   {"23.59", "23:59", 1439}, {"0", "00:00", 0},
        {"24", "24", -1},        {"12:60", "12:60", -1},
    };
    for (const Case &c : cases) {
        messages.clear();
        TimeEdit edit;
        type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(edit.minutes(), c.minutes) << c.typed;
        // A message is expected only for the refused cases, which is why `messages` is cleared at
        // the start of each case.
        EXPECT_EQ(messages.size(), c.minutes < 0 ? 1 : 0) << c.typed;
    }
    TimeEdit duration;
    // Raising the maximum to 99 hours lets the field hold durations longer than a day.
    duration.setMaximumHours(99);
    type(duration, QStringLiteral("4000"));
    EXPECT_EQ(duration.text(), QStringLiteral("40:00"));
    // Forty hours cannot be held by a `QTime`, so `time()` is invalid even though the text is
    // accepted.
    EXPECT_FALSE(duration.time().isValid()); // not a time of day
}

TEST_F(Widgets, DecimalEditUsesTheProgramsDecimalSeparator)
{
    mainMod().regional.decimalSeparator = QStringLiteral(",");
    DecimalEdit edit;
    edit.setDecimals(2);
    // The "." key types the separator in use.
    type(edit, QStringLiteral("1.5"));
    EXPECT_EQ(edit.text(), QStringLiteral("1,50"));
    EXPECT_DOUBLE_EQ(*edit.value(), 1.5);
    type(edit, QStringLiteral("2,345"));
    // With two decimals, 2,345 is rounded to 2,35.
    EXPECT_EQ(edit.text(), QStringLiteral("2,35"));
    edit.setRange(0, 100);
    // 100,01 is above the range of 0 to 100, so it shows one message and leaves no value.
    type(edit, QStringLiteral("100,01"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(edit.value().has_value());
    // The validator keeps letters and a minus sign out of a positive field.
    type(edit, QStringLiteral("-a12"));
    // The validator drops the minus sign and the letter, leaving "12", which is then shown with
    // two decimals.
    EXPECT_EQ(edit.text(), QStringLiteral("12,00"));
    edit.setValue(std::nullopt);
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST_F(Widgets, IntegerEditKeepsItsRange)
{
    IntegerEdit edit;
    edit.setRange(1, 31);
    type(edit, QStringLiteral("007"));
    // Leading zeros are dropped from the shown text.
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    EXPECT_EQ(edit.value(), 7);
    type(edit, QStringLiteral("32"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(edit.value().has_value());
    edit.setRange(-10, 10);
    // A negative value is accepted once the range includes negatives.
    type(edit, QStringLiteral("-3"));
    EXPECT_EQ(edit.value(), -3);
}

TEST_F(Widgets, CodeEditPadsToItsWidthAndAsksTheLookup)
{
    CodeEdit edit;
    edit.setCodeWidth(5);
    QSignalSpy edited(&edit, &CodeEdit::codeEdited);
    // `CodeEdit` holds its own line edit, so keys are sent to that inner edit.
    type(*edit.lineEdit(), QStringLiteral("7"));
    // The code is padded with zeros to the width of 5.
    EXPECT_EQ(edit.code(), QStringLiteral("00007"));
    EXPECT_EQ(edit.lineEdit()->text(), QStringLiteral("00007"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][0].toString(), QStringLiteral("00007"));
    // Longer text is never cut by padding (the field's limit is the width).
    EXPECT_EQ(edit.lineEdit()->maxLength(), 5);

    // The lookup button stays hidden until a lookup is set.
    EXPECT_FALSE(edit.lookupButton()->isVisibleTo(&edit));
    QString asked;
    edit.setLookup([&](const QString &typed) {
        asked = typed;
        return QStringLiteral("42");
    });
    EXPECT_TRUE(edit.lookupButton()->isVisibleTo(&edit));
    edit.lineEdit()->setText(QStringLiteral("4"));
    // F4 passes the raw text "4", unpadded, to the lookup. The returned "42" is padded to 00042
    // and emits `codeEdited` a second time.
    QTest::keyClick(edit.lineEdit(), Qt::Key_F4);
    EXPECT_EQ(asked, QStringLiteral("4"));
    EXPECT_EQ(edit.code(), QStringLiteral("00042"));
    EXPECT_EQ(edited.count(), 2);
    // Giving up the search leaves the code alone.
    edit.setLookup([](const QString &) { return QString(); });
    // A lookup that returns an empty string counts as giving up.
    edit.lookupButton()->click();
    EXPECT_EQ(edit.code(), QStringLiteral("00042"));
}

TEST_F(Widgets, OptionListBoxShowsLabelsAndAnswersKeys)
{
    OptionListBox box;
    QSignalSpy changed(&box, &OptionListBox::currentKeyChanged);
    // The list holds "key:label;" pairs. The trailing semicolon adds no item, so the count is 2,
    // and the first key becomes current.
    box.setOptionList(QStringLiteral("T:Texto (.txt);E:Excel (.xls);"));
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(1), QStringLiteral("Excel (.xls)"));
    EXPECT_EQ(box.currentKey(), QStringLiteral("T"));
    EXPECT_TRUE(box.setCurrentKey(QStringLiteral("E")));
    EXPECT_EQ(box.currentText(), QStringLiteral("Excel (.xls)"));
    // An unknown key returns false and leaves the selection where it was.
    EXPECT_FALSE(box.setCurrentKey(QStringLiteral("X")));
    EXPECT_EQ(box.currentKey(), QStringLiteral("E"));
    // Only a lower bound is checked, because loading the list may also emit the signal. The last
    // emission must carry "E".
    ASSERT_GE(changed.count(), 2);
    EXPECT_EQ(changed.last()[0].toString(), QStringLiteral("E"));
    // An empty list leaves no current key.
    box.setOptionList(QString());
    EXPECT_TRUE(box.currentKey().isEmpty());
}

TEST_F(Widgets, EnableFrameLeavesTheWayOut)
{
    QGroupBox frame;
    // The layout is parented to the frame, so the frame owns the widgets added to it and deletes
    // them with itself.
    auto *layout = new QVBoxLayout(&frame);
    auto *field = new QLineEdit;
    auto *save = new QPushButton(QStringLiteral("Gravar"));
    auto *close = new QPushButton(QStringLiteral("Fechar"));
    // The test gives the close button this object name and expects it to stay enabled while the
    // rest of the frame is disabled.
    close->setObjectName(QStringLiteral("cmdFechar"));
    auto *code = new CodeEdit;
    for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(save),
                       static_cast<QWidget *>(close), static_cast<QWidget *>(code)})
        layout->addWidget(w);
    // The frame itself stays enabled. Its children are disabled, including the line edit inside
    // the `CodeEdit`.
    enableFrame(&frame, false);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(code->lineEdit()->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    enableFrame(&frame, true);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(code->lineEdit()->isEnabled());
}

TEST_F(Widgets, EnterMovesToTheNextField)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new TimeEdit;
    auto *second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    // After this call, Return in a field of the form moves focus to the next field.
    installEnterAsTab(&form);
    form.show();
    // The form must be shown and be the active window, or `hasFocus()` would not report the focus
    // move.
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("8"));
    QTest::keyClick(first, Qt::Key_Return);
    // A single Return both completes the time, turning "8" into 08:00, and moves focus on to the
    // next field.
    EXPECT_EQ(first->text(), QStringLiteral("08:00"));
    EXPECT_TRUE(second->hasFocus());
}
