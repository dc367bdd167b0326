// Files named on the command line join the material list once the window is
// up, in order, the last one shown; the options answer without a display.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "e2e_paths.h"
#include "harness.h"

using namespace e2e;

namespace {

// One flat colour for the whole b sheet, so a single pixel is enough to tell which material is on
// view.
constexpr std::uint32_t b_colour = 0x3366CC;
constexpr QPoint next_button{608, 428};
constexpr QPoint previous_button{528, 428};
// Window coordinates, like the two buttons: the box spans x 544 to 591, between previous at 528
// and next at 608.
constexpr QRect position_box{544, 416, 48, 24};

QImage position_box_of(const Quillox& app, const QImage& shot)
{
    // root() gives screen coordinates while copy() wants them relative to the shot, so the origin
    // is taken off again.
    return shot.copy(QRect(app.root(position_box.x(), position_box.y()) - app.origin(), position_box.size()));
}

// The material view's top-left chip, away from the selection frame.
std::uint32_t shown(const Quillox& app, const QImage& shot)
{
    return app.pixel(shot, material_view_origin.x() + 16, material_view_origin.y() + 16);
}

}  // namespace

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With any of these inherited, the program could still find a display or a platform plugin,
    // and the test would prove nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    struct Case {
        QStringList arguments;
        int exit_code;
        const char* output_start;
        const char* error_start;
    };
    // An empty start means the stream must stay silent, which is checked apart from the prefix.
    const Case cases[] = {
        {{"--help"}, 0, "usage: quillox", ""},
        {{"--version"}, 0, "quillox ", ""},
        {{"--no-such-option", "a.bmp"}, 2, "", "quillox: unknown option '--no-such-option'; usage: quillox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLOX_EXECUTABLE), c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        // An exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exit_code);
        const std::string output = process.readAllStandardOutput().toStdString();
        const std::string error = process.readAllStandardError().toStdString();
        EXPECT_TRUE(output.starts_with(c.output_start)) << output;
        EXPECT_TRUE(error.starts_with(c.error_start)) << error;
        // Every string starts with "", so the prefix check alone would let unexpected output
        // through; this one demands silence exactly where the case has an empty start.
        EXPECT_EQ(output.empty(), *c.output_start == 0) << output;
        EXPECT_EQ(error.empty(), *c.error_start == 0) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), error.empty() ? 0 : 1) << "one line";
    }
}

TEST(CommandLine, NamedFilesJoinTheMaterialListAndTheLastIsShown)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    // The settings are compared as text at the end, so symbolic links in the temporary path are
    // resolved before any name is built from it.
    const QString dir = QFileInfo(work.path()).canonicalFilePath();
    const QString a = dir + "/a.bmp";
    const QString b = dir + "/b.bmp";
    write_file(a, chip_sheet_bmp(64, 64));
    write_file(b, chip_sheet_bmp(64, 64, [](int, int) { return b_colour; }));

    // What the position box shows at the second of two materials, from a run
    // that has them in its settings and steps to the second.
    QImage second_of_two;
    {
        // A folder of its own keeps this QLX.INI out of dir, where the later run has to start
        // without settings. The block also ends this program before the next one starts.
        QTemporaryDir reference;
        write_file(reference.filePath("QLX.INI"), settings_text({a, b}));
        Quillox app(x, reference.path());
        ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
        ASSERT_TRUE(app.click(next_button.x(), next_button.y()));
        QImage shot;
        // The box is cut from the same shot that shows b's colour, so it can't be a picture from
        // before the step.
        ASSERT_TRUE(app.wait_for_screen([&](const QImage& s) { return shown(app, s) == b_colour; }, 10000, &shot));
        second_of_two = position_box_of(app, shot);
    }

    // A relative name and an absolute one, in a folder without settings.
    Quillox app(x, dir, {}, {"a.bmp", b});
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    QImage shot;
    EXPECT_TRUE(app.wait_for_screen(
        [&](const QImage& s) { return shown(app, s) == b_colour && position_box_of(app, s) == second_of_two; }, 10000,
        &shot))
        << "material view shows " << std::hex << shown(app, shot);

    // The first one is before it in the list.
    ASSERT_TRUE(app.click(previous_button.x(), previous_button.y()));
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) { return shown(app, s) == chip_colour(0, 0); }, 10000, &shot))
        << "material view shows " << std::hex << shown(app, shot);
    // Shows that the box does change with the position; if it looked the same for both materials,
    // the match above would say nothing about order.
    EXPECT_NE(position_box_of(app, shot), second_of_two);

    int code = -1;
    ASSERT_TRUE(app.exit_answering_yes(&code));
    EXPECT_EQ(code, 0) << app.log().toStdString();
    // The name given as a.bmp is expected here with its full path, in the order of the command
    // line. The file is read only after the program has exited.
    EXPECT_EQ(read_file(dir + "/QLX.INI"), settings_text({a, b}));
}

TEST(CommandLine, ANamedFolderAddsTheImagesDirectlyInItInNameOrder)
{
    XServer x({.window_manager = true});
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    x.move_pointer({0, 0});
    QTemporaryDir work;
    const QString dir = QFileInfo(work.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(dir).mkpath("tiles/deeper"));
    // The names and the order of writing are chosen to tell orders apart: b10 is written first,
    // and plain character order would also put it before b9. Only an order that compares 9 and 10
    // as numbers leaves b10 last, and its colour on view.
    write_file(dir + "/tiles/b10.bmp", chip_sheet_bmp(64, 64, [](int, int) { return b_colour; }));
    write_file(dir + "/tiles/b9.bmp", chip_sheet_bmp(64, 64));
    write_file(dir + "/tiles/notes.txt", std::string("not a sheet\n"));
    // One level down, so it must stay out of the list, as must the text file.
    write_file(dir + "/tiles/deeper/c.bmp", chip_sheet_bmp(64, 64));

    Quillox app(x, dir, {}, {"tiles"});
    ASSERT_TRUE(app.wait_ready()) << app.log().toStdString();
    QImage shot;
    EXPECT_TRUE(app.wait_for_screen([&](const QImage& s) { return shown(app, s) == b_colour; }, 10000, &shot))
        << "material view shows " << std::hex << shown(app, shot);

    int code = -1;
    ASSERT_TRUE(app.exit_answering_yes(&code));
    EXPECT_EQ(code, 0) << app.log().toStdString();
    // The whole text is compared, so an entry for notes.txt or deeper/c.bmp would fail here, as
    // would b10 before b9.
    EXPECT_EQ(read_file(dir + "/QLX.INI"), settings_text({dir + "/tiles/b9.bmp", dir + "/tiles/b10.bmp"}));
}
