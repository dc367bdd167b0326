/*
 * Tests that files dragged onto the main form wait in its event queue among other events and reach
 * the drop handler only on dispatch. The fixture's button and drop handlers write to one list, so
 * the order of dispatch can be read back. Each simulated drag reports whether it was entered and
 * dropped, and dispatch_all then empties the queue. A separate test checks which URL lists yield
 * file names at all.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include <string>
#include <vector>

#include "app/main_form_description.h"
#include "platform/window/file_drops.h"
#include "platform/window/form.h"
#include "support/program.h"

namespace {

// The main window with a drop handler that records what it is handed, and
// the button event beside it to show the order of the queue.
struct Drops : ::testing::Test {
    platform::Form form{app::main_form_description()};
    std::vector<std::string> dispatched;  // "BUTTON1" or the drop's files, each with its position
    QMimeData files;

    Drops()
    {
        form.set_pause_enabled(false);
        form.bind("BUTTON1_ON", [this](platform::Form&) { dispatched.push_back("BUTTON1"); });
        // One drop makes one entry however many files it holds: the position, then each name after
        // a space, as in "20,30 /tmp/a b.bmp".
        form.bind_file_drop([this](platform::Form&, const platform::FileDrop& drop) {
            std::string line = std::to_string(drop.position.x) + "," + std::to_string(drop.position.y);
            for (const std::string& name : drop.files)
                line += " " + name;
            dispatched.push_back(line);
        });
        // A space, a non-ASCII character and a quote would each show up changed if names were
        // escaped or quoted on the way.
        files.setUrls({QUrl::fromLocalFile("/tmp/a b.bmp"), QUrl::fromLocalFile("/tmp/\xe7\xb4\xa0.bmp"),
                       QUrl::fromLocalFile("/tmp/q\"uote")});
    }
    void dispatch_all()
    {
        while (form.event_waiting())
            form.dispatch_one_event();
    }
};

TEST_F(Drops, ADropIsQueuedWithItsClientPositionAndTheNamesAsBytesInTurnWithControlEvents)
{
    form.post_event("BUTTON1_ON");
    // Over a control the position still counts from the form's client area, so 490,425 is expected
    // back unchanged.
    const test::DragOutcome over_button = test::drag_and_drop(form, 490, 425, files);  // on 素材 読込
    const test::DragOutcome on_view = test::drag_and_drop(form, 20, 30, files);
    form.post_event("BUTTON1_ON");
    EXPECT_TRUE(over_button.entered && over_button.dropped);
    EXPECT_TRUE(on_view.entered && on_view.dropped);
    EXPECT_TRUE(dispatched.empty()) << "queued, not handled";
    dispatch_all();
    const std::string names = " /tmp/a b.bmp /tmp/\xe7\xb4\xa0.bmp /tmp/q\"uote";
    EXPECT_EQ(dispatched, (std::vector<std::string>{"BUTTON1", "490,425" + names, "20,30" + names, "BUTTON1"}));
}

TEST(DroppedFileNames, OnlyAListOfFilesOnThisMachine)
{
    const std::string here = QSysInfo::machineHostName().toStdString();
    struct Case {
        std::vector<std::string> urls;
        std::vector<std::string> names;  // none: the drag is refused
    };
    // A host that is absent, localhost or this machine's own name counts as local. One foreign URL
    // refuses the whole list, even beside a good file, and so does a file URL with no path or a
    // relative one. %FF comes out as the raw byte.
    const Case cases[] = {
        {{"file:///tmp/a.bmp", "file:///tmp/%E7%B4%A0%20b.bmp"}, {"/tmp/a.bmp", "/tmp/\xe7\xb4\xa0 b.bmp"}},
        {{"file:///tmp/bad%FF.bmp"}, {"/tmp/bad\xff.bmp"}},
        {{"file://localhost/tmp/a.bmp"}, {"/tmp/a.bmp"}},
        {{"file://" + here + "/tmp/a.bmp"}, {"/tmp/a.bmp"}},
        {{"file://elsewhere.example/tmp/a.bmp"}, {}},
        {{"file:///tmp/a.bmp", "https://example.org/b.bmp"}, {}},
        {{"file:"}, {}},
        {{"file:a.bmp"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.urls.empty() ? "no URL" : c.urls.back());
        QList<QUrl> urls;
        for (const std::string& url : c.urls)
            urls << QUrl(QString::fromStdString(url));
        QMimeData data;
        data.setUrls(urls);
        EXPECT_EQ(platform::dropped_file_names(data), c.names);
    }
}

TEST_F(Drops, AFileIsCopiedNeverMoved)
{
    struct Case {
        Qt::DropActions offered;
        bool taken;
    };
    for (const Case& c : {Case{Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, true}, Case{Qt::CopyAction, true},
                          Case{Qt::MoveAction, false}, Case{Qt::MoveAction | Qt::LinkAction, false}}) {
        SCOPED_TRACE(static_cast<int>(c.offered));
        const test::DragOutcome outcome = test::drag_and_drop(form, 100, 100, files, c.offered);
        EXPECT_EQ(outcome.entered, c.taken);
        EXPECT_EQ(outcome.dropped, c.taken);
        if (c.taken) {
            // Copy is reported even when a move was offered too, so the source has no cause to
            // delete its file.
            EXPECT_EQ(outcome.action, Qt::CopyAction);
        }
        EXPECT_EQ(form.event_waiting(), c.taken);
        // A drop left queued by a taken case would make event_waiting() true in the refused cases
        // after it.
        dispatch_all();
    }
}

TEST_F(Drops, RefusedWhileAModalBoxIsOpenOrNoHandlerIsBound)
{
    {
        // The inner scope destroys the box, which ends its modal hold on the form before the next
        // drag.
        QDialog box(form.widget());
        box.setModal(true);
        box.show();
        const test::DragOutcome outcome = test::drag_and_drop(form, 100, 100, files);
        EXPECT_FALSE(outcome.entered);
        EXPECT_FALSE(outcome.dropped);
        EXPECT_FALSE(form.event_waiting());
    }
    EXPECT_TRUE(test::drag_and_drop(form, 100, 100, files).dropped) << "taken again once the box is gone";
    dispatch_all();

    // An empty handler unbinds, and the widget then stops accepting drops altogether.
    form.bind_file_drop({});
    EXPECT_FALSE(form.widget()->acceptDrops());
    EXPECT_FALSE(test::drag_and_drop(form, 100, 100, files).entered);
    EXPECT_FALSE(form.event_waiting());
}

}  // namespace
