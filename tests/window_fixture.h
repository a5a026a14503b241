// A real FileTobelinApp on the X server of the test run, one per test.
#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "tests/test_support.h"

namespace tobelin::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Handles events until `done` holds or the time is up.
    bool pump_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    void update();

    // A real drag from `source` to (x, y) on the screen, this window
    // handling events meanwhile; the exit status of tests/drag.sh.
    int drag(const DragSource& source, int x, int y);

    std::string tk_text(std::initializer_list<TclArg> words);
    int tk_int(std::initializer_list<TclArg> words);
    std::vector<std::string> listbox_rows();

    std::unique_ptr<FileTobelinApp> app;
};

}  // namespace tobelin::test
