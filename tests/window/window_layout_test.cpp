// The window's layout at the display's scale: the design's pixels become
// the display's (TOBELIN_TEST_DPI says which scale this run expects), and
// every control keeps its whole text and its own place. Built for Linux and
// for Windows, where it runs under Wine at several system DPIs.
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/window/shown_pixels.h"
#include "tests/window/window_fixture.h"

namespace tobelin {
namespace {

struct Box {
    int x, y, width, height;
    bool overlaps(const Box& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

class Geometry : public test::WindowTest {
protected:
    Box box(const std::string& widget)
    {
        return {tk_int({"winfo", "x", widget}), tk_int({"winfo", "y", widget}),
                tk_int({"winfo", "width", widget}), tk_int({"winfo", "height", widget})};
    }
    Box root_box(const std::string& widget)
    {
        return {tk_int({"winfo", "rootx", widget}), tk_int({"winfo", "rooty", widget}),
                tk_int({"winfo", "width", widget}), tk_int({"winfo", "height", widget})};
    }
    void resize(int design_width, int design_height)
    {
        app->tk({"wm", "geometry", ".",
                 std::to_string(px(design_width)) + "x" + std::to_string(px(design_height))});
        update();
    }
    // Every widget of the window, "." first.
    std::vector<std::string> widgets()
    {
        std::vector<std::string> all;
        std::vector<std::string> pending = {"."};
        while (!pending.empty()) {
            std::string widget = pending.back();
            pending.pop_back();
            all.push_back(widget);
            for (const TclObj& child : list_elements(app->interp(), app->tk({"winfo", "children", widget}).get()))
                pending.push_back(utf8_of(child.get()));
        }
        return all;
    }
    void expect_layout(int design_width, int design_height)
    {
        const int window_width = px(design_width);
        const int window_height = px(design_height);
        const char* strips[] = {".frame_top", ".frame_list", ".frame_settings", ".frame_progress",
                                ".frame_btn"};
        // Each strip's padding above it, and the one below the strip before.
        const int gaps_above[] = {px(10), px(10) + px(5), px(5) + px(10), px(10) + px(10),
                                  px(0) + px(15)};
        int y = 0;
        for (int i = 0; i < 5; ++i) {
            Box b = box(strips[i]);
            EXPECT_EQ(b.x, px(20)) << strips[i];
            EXPECT_EQ(b.width, window_width - 2 * px(20)) << strips[i];
            EXPECT_EQ(b.y, y + gaps_above[i]) << strips[i];
            y = b.y + b.height;
        }
        EXPECT_EQ(window_height - y, px(15)) << "button row above the bottom edge";
        Box list = box(".frame_list");
        Box listbox = box(app->listbox);
        Box scrollbar = box(".scrollbar");
        EXPECT_EQ(listbox.x, list.x);
        EXPECT_EQ(listbox.height, list.height);
        EXPECT_EQ(scrollbar.x + scrollbar.width, list.x + list.width);
        EXPECT_EQ(scrollbar.height, list.height);
        Box run = box(".frame_btn.btn_run");
        EXPECT_EQ(run.x + run.width, window_width - 2 * px(20)) << "run button at the right edge";
        EXPECT_EQ(box(".frame_btn.btn_select").x, 0);
        EXPECT_EQ(box(".frame_top.label").x, 0);
        EXPECT_EQ(box(app->progress_bar).width, window_width - 2 * px(20));
    }
};

TEST_F(Geometry, InnerSizeIsTheDesignsAtTheDisplaysScale)
{
    EXPECT_EQ(tk_int({"winfo", "width", "."}), px(600)) << "at " << expected_dpi() << " dpi";
    EXPECT_EQ(tk_int({"winfo", "height", "."}), px(700)) << "at " << expected_dpi() << " dpi";
}

TEST_F(Geometry, StripsAreInsetAndOnlyTheListGrows)
{
    expect_layout(600, 700);
    int list_height = box(".frame_list").height;
    int settings_height = box(".frame_settings").height;
    int entry_x = box(app->entry_name).x;
    for (const char* row : {".frame_settings.frame_resize.entry_width",
                            ".frame_settings.frame_quality.combo_quality",
                            ".frame_settings.frame_format.combo_format"})
        EXPECT_EQ(box(row).x, entry_x) << row;

    resize(800, 900);
    expect_layout(800, 900);
    EXPECT_EQ(box(".frame_list").height, list_height + px(900) - px(700));
    EXPECT_EQ(box(".frame_settings").height, settings_height);

    resize(640, 650);
    expect_layout(640, 650);
    EXPECT_EQ(box(".frame_list").height, list_height - (px(700) - px(650)));
}

// Every control gets at least the room it asks for at the window's own
// size, so no text is cut.
TEST_F(Geometry, EveryControlShowsItsWholeTextAtTheGivenSize)
{
    const std::vector<std::string> all = widgets();
    ASSERT_EQ(all.size(), 28u);
    for (const std::string& widget : all) {
        EXPECT_LE(tk_int({"winfo", "reqwidth", widget}), tk_int({"winfo", "width", widget}))
            << widget << " at " << tk_text({"tk", "scaling"});
        EXPECT_LE(tk_int({"winfo", "reqheight", widget}), tk_int({"winfo", "height", widget}))
            << widget << " at " << tk_text({"tk", "scaling"});
    }
}

// The scroll bar is as easy to hit at any scale: at least Tk's 11 pixels
// of X11, in design pixels (Windows' own bars are wider).
TEST_F(Geometry, TheScrollBarIsAsWideAsTheDesignAtTheDisplaysScale)
{
    EXPECT_GE(tk_int({"winfo", "width", ".scrollbar"}), px(11) + 2) << "at " << tk_text({"tk", "scaling"});
}

// The drop-down arrows grow with the display, as the scroll bar does: on
// X11 Tk draws both in fixed counts of pixels, 7 and 11 at 96 dpi, and the
// window scales them. Read back from the display, so that what is measured
// is what is drawn.
TEST_F(Geometry, TheDropDownArrowsGrowWithTheDisplayAsTheScrollBarDoes)
{
    for (const char* combo : {".frame_settings.frame_quality.combo_quality",
                              ".frame_settings.frame_format.combo_format"}) {
        const std::optional<test::Pixels> pixels = test::shown_pixels(app->interp(), combo);
        if (!pixels)
            GTEST_SKIP() << "the native theme draws the arrows at the system's scale";
        const int height = static_cast<int>(pixels->size());
        const int width = static_cast<int>(pixels->front().size());
        // The arrow's button: where the combobox names the arrow element,
        // across its middle row, inside the field's border.
        const auto in_button = [&](int x) {
            return tk_text({combo, "identify", "element", x, height / 2}).find("downarrow") != std::string::npos;
        };
        int button_right = width - 1;
        while (button_right >= 0 && !in_button(button_right))
            --button_right;
        ASSERT_GT(button_right, width / 2) << combo << ": no arrow button";
        int button_left = button_right;
        while (button_left > 0 && in_button(button_left - 1))
            --button_left;
        // The arrow: the dark pixels in the button.
        int left = width, right = -1;
        for (const std::vector<uint32_t>& row : *pixels)
            for (int x = button_left; x <= button_right; ++x) {
                const uint32_t p = row[static_cast<size_t>(x)];
                if ((p >> 16 & 0xFF) < 96 && (p >> 8 & 0xFF) < 96 && (p & 0xFF) < 96) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        ASSERT_GE(right, left) << combo << ": no arrow drawn";
        EXPECT_NEAR(right - left + 1, px(7), 1) << combo << " at " << expected_dpi() << " dpi";
    }
    EXPECT_EQ(tk_int({"winfo", "width", ".scrollbar"}), px(11) + 2 * px(1)) << "at " << expected_dpi() << " dpi";
}

TEST_F(Geometry, NoTwoControlsOverlapAndEachIsInsideTheWindow)
{
    const std::vector<std::string> controls_classes = {"Label", "Button", "Entry", "TCombobox",
                                                       "Listbox", "Scrollbar", "TProgressbar"};
    std::vector<std::pair<std::string, Box>> controls;
    for (const std::string& widget : widgets()) {
        const std::string widget_class = tk_text({"winfo", "class", widget});
        if (std::find(controls_classes.begin(), controls_classes.end(), widget_class) != controls_classes.end())
            controls.emplace_back(widget, root_box(widget));
    }
    ASSERT_EQ(controls.size(), 18u);
    const Box window = root_box(".");
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& [name, b] = controls[i];
        EXPECT_GT(b.width, 1) << name;
        EXPECT_GT(b.height, 1) << name;
        EXPECT_TRUE(b.x >= window.x && b.y >= window.y && b.x + b.width <= window.x + window.width &&
                    b.y + b.height <= window.y + window.height)
            << name << " leaves the window";
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(b.overlaps(controls[j].second)) << name << " overlaps " << controls[j].first;
    }
}

}  // namespace
}  // namespace tobelin
