#pragma once
// A painting session made from a seed, the same each time: strokes of random
// selections, "NEW", "COP", undo and redo, each followed by the pass whose
// start hands the change to the recovery copy. The fault test runs it in a
// process of its own that it kills, and again in its own process to know
// what the sheet was after each step.
#include <cstdint>
#include <random>
#include <string>

#include "app/recovery_format.h"
#include "editor/main_loop.h"
#include "platform/image/bitmap.h"
#include "render/view_rendering.h"
#include "support/program.h"
#include "support/view_points.h"

namespace fault {

class Session {
public:
    Session(test::Program& program, std::uint32_t seed) : p_(program), random_(seed) {}

    // The files in the program's working folder, then start-up.
    void start()
    {
        test::write_chip_sheet_bmp(p_.work_dir.file("m.bmp"), 512, 512);
        test::write_solid_bmp(p_.work_dir.file("e.bmp"), 1024, 1024, 0x406080);
        test::write_bytes(p_.work_dir.file("QLX.INI"),
                          "\"" + p_.work_dir.file("m.bmp") + "\",END,\"" + p_.work_dir.file("e.bmp") + "\"\r\n");
        p_.start();
        p_.pass();
    }

    void step()
    {
        editor::EditorState& s = p_.state;
        const unsigned kind = pick(10);
        if (kind < 6) {
            // A selection of up to 3 x 3 chips, pasted along a few chips.
            s.drag_start_col = static_cast<float>(pick(8));
            s.drag_start_row = static_cast<float>(pick(8));
            s.drag_end_col = s.drag_start_col + static_cast<float>(pick(3));
            s.drag_end_row = s.drag_start_row + static_cast<float>(pick(3));
            render::redraw_material_view(s);
            int col = static_cast<int>(pick(11));
            int row = static_cast<int>(pick(11));
            const unsigned held = 1 + pick(3);
            for (unsigned i = 0; i < held; ++i) {
                pointer_at(col, row, true);
                col = std::min(10, col + static_cast<int>(pick(2)));
                row = std::min(10, row + static_cast<int>(pick(2)));
            }
            pointer_at(col, row, false);
        } else {
            static const char* const codes[] = {"NEW", "COP", "UND", "RED"};
            s.pending_command = codes[kind - 6];
            if (editor::dispatch_command(s) == editor::Flow::ReenterLoop)
                editor::enter_main_loop(s);
        }
        // The start of this pass hands the change over.
        p_.pass();
    }

private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    void pointer_at(int col, int row, bool down)
    {
        test::send_pointer(p_.form, test::edit_view_x(col, 9), test::view_y(row, 9), down);
        p_.pass();
    }

    test::Program& p_;
    std::mt19937 random_;
};

// The sheet's size and pixels in one number.
inline std::uint32_t sheet_hash(int width, int height, const std::uint32_t* pixels)
{
    const std::int32_t size[2] = {width, height};
    const std::uint32_t crc = app::recovery::crc32(0, size, sizeof size);
    return app::recovery::crc32(crc, pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

inline std::uint32_t sheet_hash(const platform::Bitmap& sheet)
{
    return sheet_hash(sheet.width(), sheet.height(), sheet.row(0));
}

}  // namespace fault
