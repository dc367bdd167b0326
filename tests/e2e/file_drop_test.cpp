// Files dragged from another X client onto the window, through the X
// drag-and-drop protocol: on the edit view the first one loads as the edit
// sheet, elsewhere they all join the material list; the settings file keeps
// both at exit. Anything but local files, and any drag while a modal box is
// open, is refused.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "e2e_paths.h"
#include "harness.h"

using namespace e2e;

namespace {

constexpr std::uint32_t a_colour = 0x3366CC;
constexpr std::uint32_t b_colour = 0xCC6633;
constexpr std::uint32_t c_colour = 0x66CC33;
constexpr std::uint32_t d_colour = 0x9933CC;
constexpr std::uint32_t e_colour = 0x339999;

constexpr QPoint on_edit_view{60, 60};
constexpr QPoint on_material_view{600, 200};

std::uint32_t edit_shown(const Quillox& app, const QImage& shot)
{
    return app.pixel(shot, edit_view_origin.x() + 16, edit_view_origin.y() + 16);
}
std::uint32_t material_shown(const Quillox& app, const QImage& shot)
{
    return app.pixel(shot, material_view_origin.x() + 16, material_view_origin.y() + 16);
}

// Starts a drag source window at the screen's top-left offering urls, presses
// on it, carries the pointer in steps to root point to and lets go there.
// Returns what the source printed: how its drag ended.
std::string drag(const XServer& x, const QStringList& urls, QPoint to)
{
    QProcess source;
    source.setProcessEnvironment(x.environment());
    source.start(QStringLiteral(QUILLOX_DRAG_SOURCE), QStringList{"--at=10,10"} + urls);
    if (!source.waitForStarted(5000))
        return "source not started";
    const auto finish = [&source](const std::string& why) {
        source.kill();
        source.waitForFinished(3000);
        return why;
    };
    const auto window = x.wait_for_window(QStringLiteral("drag source"));
    if (!window)
        return finish("no source window");
    const QPoint from = x.window_rect(*window)->center();
    if (!x.move_pointer(from) || !x.button(true))
        return finish("no press");
    sleep_ms(150);
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        x.move_pointer(from + (to - from) * i / steps);
        sleep_ms(40);
    }
    // Time for the target to answer the last position before the drop.
    sleep_ms(300);
    x.button(false);
    if (!source.waitForFinished(10000))
        return finish("still dragging");
    return source.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace

TEST(FileDrop, FilesFromAnotherClientLoadOnTheEditViewAndJoinTheMaterialsElsewhere)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    QTemporaryDir work;
    const QString dir = QFileInfo(work.path()).canonicalFilePath();
    const QString a = dir + "/a.bmp", b = dir + "/b.bmp", c = dir + "/c.bmp", d = dir + "/d.bmp", e = dir + "/e.bmp";
    for (const auto& [name, colour] : {std::pair{a, a_colour}, std::pair{b, b_colour}, std::pair{c, c_colour},
                                       std::pair{d, d_colour}, std::pair{e, e_colour}})
        write_file(name, chip_sheet_bmp(64, 64, [colour](int, int) { return colour; }));
    write_file(dir + "/QLX.INI", settings_text({a}, e));

    Quillox app(x, dir);
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    QImage shot;
    ASSERT_TRUE(app.wait_for_screen([&](const QImage& s) { return edit_shown(app, s) == e_colour; }, 10000, &shot));

    // One file on the edit view: the edit sheet.
    EXPECT_EQ(drag(x, {b}, app.root(on_edit_view.x(), on_edit_view.y())), "copy");
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) { return edit_shown(app, s) == b_colour; }, 10000, &shot))
        << "edit view shows " << std::hex << edit_shown(app, shot);

    // Two on the material view: both join the list, the last is shown.
    EXPECT_EQ(drag(x, {c, d}, app.root(on_material_view.x(), on_material_view.y())), "copy");
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) { return material_shown(app, s) == d_colour; }, 10000, &shot))
        << "material view shows " << std::hex << material_shown(app, shot);

    // A web address is refused while it is dragged.
    EXPECT_EQ(drag(x, {"https://example.org/c.bmp"}, app.root(on_material_view.x(), on_material_view.y())), "ignore");

    // While the exit question is open, the main window takes no drop, and
    // none is waiting once the question is answered.
    ASSERT_TRUE(app.click(exit_button.x(), exit_button.y()));
    auto question = x.wait_for_window("確認");
    ASSERT_TRUE(question) << "no exit question";
    const QPoint beside_question = app.root(on_edit_view.x(), on_edit_view.y());
    ASSERT_FALSE(x.window_rect(*question)->contains(beside_question));
    EXPECT_EQ(drag(x, {c}, beside_question), "ignore");
    ASSERT_TRUE(x.focus(*question));
    ASSERT_TRUE(x.key("n"));
    ASSERT_TRUE(x.wait_window_gone(*question));
    sleep_ms(300);
    shot = app.grab();
    EXPECT_EQ(edit_shown(app, shot), b_colour);
    EXPECT_EQ(material_shown(app, shot), d_colour);

    int code = -1;
    ASSERT_TRUE(app.exit_answering_yes(&code));
    EXPECT_EQ(code, 0) << app.log().toStdString();
    EXPECT_EQ(read_file(dir + "/QLX.INI"), settings_text({a, c, d}, b));
}
