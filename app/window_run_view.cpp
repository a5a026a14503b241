/*
 * Turns what a processing run asks of its view into Tk commands on the main window's widgets.
 * Nothing is cached: a read fetches the widget's text at that moment, and a write goes straight to
 * it. Warnings, errors and information share one path, which takes the waiting window events
 * before it opens the box.
 */
#include "app/window_run_view.h"

#include "app/main_window.h"

namespace tobelin {

std::string WindowRunView::text_of(const std::string& widget)
{
    // The answer is the text shown, so a combo box gives its label and not an index.
    return utf8_of(app_.tk({widget, "get"}).get());
}

std::string WindowRunView::name_text() { return text_of(app_.entry_name); }
std::string WindowRunView::width_text() { return text_of(app_.entry_width); }
std::string WindowRunView::quality_text() { return text_of(app_.combo_quality); }
std::string WindowRunView::format_text() { return text_of(app_.combo_format); }

void WindowRunView::set_status(const std::string& text)
{
    app_.tk({app_.lbl_status, "configure", "-text", text});
}

void WindowRunView::set_progress_maximum(int maximum)
{
    app_.tk({app_.progress_bar, "configure", "-maximum", maximum});
}

void WindowRunView::set_progress_value(int value)
{
    app_.tk({app_.progress_bar, "configure", "-value", value});
}

void WindowRunView::redraw()
{
    // A redraw is the same pass over the window's events, so the two calls are interchangeable.
    take_window_events();
}

void WindowRunView::take_window_events()
{
    // The class name is needed: the bare name would call this method again without end.
    InputHold::take_window_events();
}

void WindowRunView::message_box(const char* icon, const std::string& title, const std::string& text)
{
    // Input made before the box goes to nothing, not to the box; the box
    // itself takes clicks and keys.
    take_window_events();
    // Lives until the function returns; tk_messageBox returns only once the user has answered, so
    // this covers the box's whole time.
    InputHeld for_the_box(app_.input_hold(), false);
    app_.tk({"tk_messageBox", "-parent", ".", "-icon", icon, "-type", "ok", "-title", title,
             "-message", text});
}

void WindowRunView::show_warning(const std::string& title, const std::string& text)
{
    message_box("warning", title, text);
}

void WindowRunView::show_error(const std::string& title, const std::string& text)
{
    message_box("error", title, text);
}

void WindowRunView::show_info(const std::string& title, const std::string& text)
{
    message_box("info", title, text);
}

void WindowRunView::clear_list()
{
    app_.clear_list();
}

}  // namespace tobelin
