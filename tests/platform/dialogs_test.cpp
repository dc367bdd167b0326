/*
 * Tests a form's file dialogs, question and message box in two ways. The first test queues answers
 * in the form's dialog script and reads back the recorded calls. The others let real Qt dialogs
 * open and give a ModalDriver one step for each modal window, in the order the windows appear. The
 * driver has to be set up before the form's call, which blocks until a step closes the dialog.
 * Steps mostly store what they see in locals, which are checked once the call has returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form_description.h"
#include "platform/runtime_error.h"
#include "platform/window/form.h"
#include "support/modal_driver.h"
#include "support/program.h"

namespace {

using platform::Answer;
// What a cancelled file dialog gives.
const std::optional<std::string> cancelled;
using Kind = platform::DialogCall::Kind;

const char* const filter = "ビットマップファイル(*.BMP);すべてのファイル(*.*)";

struct Dialogs : ::testing::Test {
    test::ScopedWorkDir work_dir;
    platform::Form form{app::main_form_description()};

    Dialogs() { form.set_pause_enabled(false); }
};

TEST_F(Dialogs, AScriptAnswersAtOnceAndRecordsEachCall)
{
    // Answers are matched by kind: the save dialog finds no file answer left and is cancelled
    // although Yes is still queued, and that Yes then reaches the first question.
    platform::DialogScript& script = form.dialog_script();
    script.answer_file("/tmp/a.bmp");
    script.answer(Answer::Yes);
    EXPECT_EQ(form.choose_open_file("素材の読込", "*.*", filter, 1), "/tmp/a.bmp");
    EXPECT_EQ(form.choose_save_file("編集ファイルの保存", "town.bmp", filter, 0), cancelled);  // none queued
    EXPECT_EQ(form.ask_yes_no("確認", "終了しますか？"), Answer::Yes);
    EXPECT_EQ(form.ask_yes_no("確認", "again"), Answer::No);  // none queued
    form.show_message("エラー", "text");
    ASSERT_EQ(script.calls.size(), 5u);
    EXPECT_EQ(script.calls[0].kind, Kind::OpenFile);
    EXPECT_EQ(script.calls[0].title, "素材の読込");
    EXPECT_EQ(script.calls[0].proposed_name, "*.*");
    EXPECT_EQ(script.calls[0].filter, filter);
    EXPECT_EQ(script.calls[0].flag, 1);
    EXPECT_EQ(script.calls[1].kind, Kind::SaveFile);
    EXPECT_EQ(script.calls[1].proposed_name, "town.bmp");
    EXPECT_EQ(script.calls[1].flag, 0);
    EXPECT_EQ(script.calls[2].kind, Kind::YesNo);
    EXPECT_EQ(script.calls[2].text, "終了しますか？");
    EXPECT_EQ(script.calls[4].kind, Kind::Message);
    EXPECT_EQ(script.calls[4].title, "エラー");

    // Bad arguments are runtime errors, scripted or not.
    EXPECT_THROW(form.choose_open_file("t", "*.*", filter, 2), platform::RuntimeError);
    EXPECT_THROW(form.choose_save_file("t", "*.*", "Bitmap *.bmp", 0), platform::RuntimeError);
    // Still 5: a flag of 2 and a filter without a parenthesised pattern are refused without
    // leaving an entry.
    EXPECT_EQ(script.calls.size(), 5u);
}

using test::ModalDriver;

// Queued, so the slot runs only after the calling step has returned to the event loop. Accepting a
// file dialog may open a further box with a loop of its own, which would otherwise run inside the
// step. The slot is found by name at run time.
void later(QObject* object, const char* slot) { QMetaObject::invokeMethod(object, slot, Qt::QueuedConnection); }

// Relies on the object name inside Qt's own file dialog; a native dialog has no such child, and
// the result would be null.
QLineEdit* name_edit(QWidget* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

TEST_F(Dialogs, TheSaveDialogReturnsTheNameAsTypedAndLeavesTheCurrentDirectory)
{
    const QString here = QDir::currentPath();
    QStringList labels;
    QString title;
    QString name_box;
    ModalDriver driver({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count(); ++i)
            labels << types->itemText(i);
        EXPECT_EQ(types->currentIndex(), 0);
        name_box = name_edit(dialog)->text();
        // Browsing elsewhere must not change the process's current directory, which is compared
        // with here at the end. The typed path is absolute, so the move does not affect the
        // result, and it has no suffix, to show that none is added.
        dialog->setDirectory(QDir::tempPath());
        name_edit(dialog)->setText(here + QStringLiteral("/sheet1"));
        later(dialog, "accept");
    }});
    const std::optional<std::string> result = form.choose_save_file("編集ファイルの保存", "town.bmp", filter, 0);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(title, QStringLiteral("編集ファイルの保存"));
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("ビットマップファイル(*.BMP)"), QStringLiteral("すべてのファイル(*.*)")}));
    EXPECT_EQ(name_box, QStringLiteral("town.bmp"));
    EXPECT_EQ(result, work_dir.file("sheet1"));
    EXPECT_EQ(QDir::currentPath(), here);
}

// File names are bytes: one that is not valid text shows as the toolkit decodes
// it, and comes back as the bytes it is, proposed or picked.
TEST_F(Dialogs, NamesThatAreNoTextComeBackAsTheirBytes)
{
    // The byte FE never occurs in UTF-8, so a QString cannot carry this name and the file is made
    // with the system call.
    const int fd = ::open(work_dir.file("pick\xfe.bmp").c_str(), O_WRONLY | O_CREAT, 0644);  // as bytes
    ASSERT_GE(fd, 0);
    ::close(fd);
    QString name_box;
    ModalDriver driver({
        [&](QWidget* dialog) {
            name_box = name_edit(dialog)->text();
            later(dialog, "accept");
        },
        [&](QWidget* dialog) {
            // Decoding puts a replacement character where FE was, so the dialog has to find its
            // way back from this text to the file's real name.
            name_edit(dialog)->setText(QString::fromUtf8("pick\xfe.bmp"));
            later(dialog, "accept");
        },
    });
    // No file bad\xff.bmp is ever created, so its bytes can only come from the proposed name;
    // those of pick\xfe.bmp, which is not proposed, can only come from the folder.
    EXPECT_EQ(form.choose_save_file("編集ファイルの保存", "bad\xff.bmp", filter, 1), work_dir.file("bad\xff.bmp"));
    EXPECT_EQ(name_box, QString::fromUtf8("bad\xff.bmp"));
    EXPECT_EQ(form.choose_open_file("編集ファイルの読込", "*.*", filter, 1), work_dir.file("pick\xfe.bmp"));
    EXPECT_TRUE(driver.finished());
}

TEST_F(Dialogs, ReplacingAFileIsAskedAndAMissingFolderRefused)
{
    test::write_bytes(work_dir.file("town.bmp"), "x");
    QString question;
    QString refusal;
    bool still_open = false;
    // One call shows five windows in turn: the dialog accepts the existing town.bmp, the question
    // is answered No, the dialog returns and gets a name in a missing folder, the refusal is
    // closed, and the dialog returns once more to be cancelled.
    ModalDriver driver({
        [&](QWidget* dialog) { later(dialog, "accept"); },
        [&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            question = message->text();
            message->button(QMessageBox::No)->click();
        },
        [&](QWidget* dialog) {
            // Typed by the user, the name replaces the selected file.
            QApplication::setActiveWindow(dialog);
            // Focus takes effect only in an active window, hence the activation before it.
            name_edit(dialog)->setFocus();
            name_edit(dialog)->setText(QStringLiteral("nofolder/x.bmp"));
            later(dialog, "accept");
        },
        [&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            refusal = message->text();
            later(message, "accept");
        },
        [&](QWidget* dialog) {
            still_open = qobject_cast<QFileDialog*>(dialog) != nullptr;
            later(dialog, "reject");
        },
    });
    EXPECT_EQ(form.choose_save_file("編集ファイルの保存", "town.bmp", filter, 0), cancelled);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(question.contains(QStringLiteral("town.bmp"))) << question.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("nofolder"))) << refusal.toStdString();
    EXPECT_TRUE(still_open);
}

TEST_F(Dialogs, TheOpenDialogAcceptsAMissingFileAndCancelGivesNoName)
{
    // A value the dialog cannot give, so an empty box is told apart from a step that never ran.
    QString name_box = QStringLiteral("unset");
    ModalDriver driver({
        [&](QWidget* dialog) {
            name_box = name_edit(dialog)->text();
            name_edit(dialog)->setText(QStringLiteral("missing.bmp"));
            later(dialog, "accept");
        },
        [&](QWidget* dialog) { later(dialog, "reject"); },
    });
    // The file is never created, yet its name comes back, completed with the working directory.
    EXPECT_EQ(form.choose_open_file("素材の読込", "*.*", filter, 1), work_dir.file("missing.bmp"));
    EXPECT_EQ(name_box, QString());
    EXPECT_EQ(form.choose_open_file("編集ファイルの読込", "*.*", filter, 1), cancelled);
    EXPECT_TRUE(driver.finished());
}

TEST_F(Dialogs, TheQuestionHasYesAsDefault)
{
    QString yes_caption;
    bool yes_default = false;
    ModalDriver driver({[&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->icon(), QMessageBox::Warning);
        EXPECT_EQ(message->windowTitle(), QStringLiteral("確認"));
        yes_default = static_cast<QAbstractButton*>(message->defaultButton()) == message->button(QMessageBox::Yes);
        yes_caption = message->button(QMessageBox::Yes)->text();
        // Clicking whatever button is the default ties the Yes returned below to the default
        // itself.
        message->defaultButton()->click();
    }});
    EXPECT_EQ(form.ask_yes_no("確認", "終了しますか？"), Answer::Yes);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(yes_default);
    EXPECT_FALSE(yes_caption.isEmpty());
}

TEST_F(Dialogs, AFreshEscAnswersTheQuestionNoItsRepeatsDoNot)
{
    const auto send_escape = [](QWidget* box, QEvent::Type type, bool repeat, quint64 time) {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        // The time is set by hand because the gap between a release and the next press is what
        // tells a held key from a new press.
        event.setTimestamp(time);
        QApplication::sendEvent(box, &event);
    };
    bool open_after_repeats = false;
    const auto repeats_then_a_fresh_press = [&](QWidget* box) {
        // The Esc that asked, held: marked repeats, and a repeat the toolkit
        // did not mark (a press at the time of the release before it).
        send_escape(box, QEvent::KeyRelease, true, 1000);
        send_escape(box, QEvent::KeyPress, true, 1000);
        send_escape(box, QEvent::KeyRelease, false, 1040);
        send_escape(box, QEvent::KeyPress, false, 1040);
        // Read before the fresh press: the release and press both at 1040 have no gap and must
        // count as a repeat, while the press at 1500 comes 400 after its release and must close
        // the box.
        open_after_repeats = box->isVisible();
        send_escape(box, QEvent::KeyRelease, false, 1100);
        send_escape(box, QEvent::KeyPress, false, 1500);
    };
    // Should the box still be open, it ends with yes.
    const auto yes = [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); };
    // The second step is a fallback: if the fresh press were ignored, the call would return Yes
    // and fail the check instead of blocking. It is not needed when all goes well, so finished()
    // is not checked here.
    ModalDriver driver({repeats_then_a_fresh_press, yes});
    EXPECT_EQ(form.ask_yes_no("確認", "終了しますか？"), Answer::No);
    EXPECT_TRUE(open_after_repeats);
}

}  // namespace
