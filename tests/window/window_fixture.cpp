#include "tests/window/window_fixture.h"

#include <cmath>
#include <cstdlib>

namespace tobelin::test {

namespace {

// A message box or file dialog that no helper answers would hold its
// modal event loop, and the test, for ever. Past the deadline every
// top-level window but the main one is destroyed, which ends those loops,
// and the test fails.
void end_dialogs(ClientData data)
{
    auto* test = static_cast<WindowTest*>(data);
    ADD_FAILURE() << "a dialog was still open at the test's deadline";
    Tcl_Interp* interp = test->app->interp();
    if (Tcl_Eval(interp, "foreach w [winfo children .] {"
                         "  if {[winfo toplevel $w] eq $w} {destroy $w}"
                         "}") != TCL_OK)
        ADD_FAILURE() << Tcl_GetStringResult(interp);
}

}  // namespace

void WindowTest::SetUp()
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server (run the tests with scripts/test.sh)";
    app = std::make_unique<FileTobelinApp>();
    set_dialog_deadline(std::chrono::milliseconds(kDialogDeadlineMs));
    update();
}

void WindowTest::set_dialog_deadline(std::chrono::milliseconds from_now)
{
    if (dialog_deadline_)
        Tcl_DeleteTimerHandler(dialog_deadline_);
    dialog_deadline_ = Tcl_CreateTimerHandler(static_cast<int>(from_now.count()), end_dialogs, this);
}

void WindowTest::TearDown()
{
    if (dialog_deadline_)
        Tcl_DeleteTimerHandler(dialog_deadline_);
    if (app) {
        Tcl_Interp* interp = app->interp();
        if (Tcl_Eval(interp, "if {[llength [info commands .]]} {destroy .}") != TCL_OK)
            ADD_FAILURE() << Tcl_GetStringResult(interp);
        app.reset();
    }
}

bool WindowTest::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // Events are handled as they come; a timer wakes the loop now and then
    // to look at conditions that are no events of this window (another
    // program ending, say).
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Tcl_TimerToken wake = Tcl_CreateTimerHandler(20, [](ClientData) {}, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        Tcl_DeleteTimerHandler(wake);
    }
    return true;
}

void WindowTest::update()
{
    app->tk({"update"});
}

std::string WindowTest::tk_text(std::initializer_list<TclArg> words)
{
    return utf8_of(app->tk(words).get());
}

std::pair<std::string, std::string> WindowTest::at(const std::string& widget, int dx, int dy)
{
    return {std::to_string(tk_int({"winfo", "rootx", widget}) + dx),
            std::to_string(tk_int({"winfo", "rooty", widget}) + dy)};
}

int WindowTest::tk_int(std::initializer_list<TclArg> words)
{
    return std::stoi(tk_text(words));
}

std::vector<std::string> WindowTest::listbox_rows()
{
    std::vector<std::string> rows;
    TclObj all = app->tk({app->listbox, "get", 0, "end"});
    for (const TclObj& row : list_elements(app->interp(), all.get()))
        rows.push_back(utf8_of(row.get()));
    return rows;
}

double WindowTest::expected_dpi()
{
    const char* dpi = std::getenv("TOBELIN_TEST_DPI");
    return dpi ? std::stod(dpi) : 96.0;
}

int WindowTest::px(int design_pixels)
{
    return static_cast<int>(std::lround(design_pixels * expected_dpi() / 96.0));
}

}  // namespace tobelin::test
