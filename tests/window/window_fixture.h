// A real FileTobelinApp on the X server of the test run, one per test.
#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

#include "app/main_window.h"

namespace tobelin::test {

class DragSource;

class WindowTest : public ::testing::Test {
public:
    // How long a test may take before its open dialogs are closed and it fails.
    static constexpr int kDialogDeadlineMs = 90'000;

    std::unique_ptr<FileTobelinApp> app;

protected:
    void SetUp() override;
    void TearDown() override;

    // Handles events until `done` holds or the time is up.
    bool pump_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    void update();

    // A real drag from `source` to (x, y) on the screen, this window
    // handling events meanwhile; the exit status of tests/window/drag.sh.
    int drag(const DragSource& source, int x, int y);

    // Root coordinates of a point inside a widget, as xdotool takes them.
    std::pair<std::string, std::string> at(const std::string& widget, int dx, int dy);

    std::string tk_text(std::initializer_list<TclArg> words);
    int tk_int(std::initializer_list<TclArg> words);
    std::vector<std::string> listbox_rows();

    // The display resolution this run is made for (TOBELIN_TEST_DPI, 96 if
    // unset), and one pixel of the window's design at it.
    static double expected_dpi();
    static int px(int design_pixels);

    // Moves the moment at which open dialogs are closed and the test fails.
    void set_dialog_deadline(std::chrono::milliseconds from_now);

private:
    Tcl_TimerToken dialog_deadline_ = nullptr;
};

}  // namespace tobelin::test
