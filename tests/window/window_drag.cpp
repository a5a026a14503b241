// The fixture's real drag, from a second program on the X server.
#include "tests/test_support.h"
#include "tests/window/window_fixture.h"

namespace tobelin::test {

int WindowTest::drag(const DragSource& source, int x, int y)
{
    Process dragging(source.drag_to(x, y));
    if (!pump_until([&] { return dragging.finished(); }, std::chrono::seconds(40)))
        return -1;
    return dragging.wait();
}

}  // namespace tobelin::test
