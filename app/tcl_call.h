// The one way this program talks to Tcl: argument vectors of Tcl_Obj, never
// script text built from data, so no name can ever become a command.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tcl.h>

namespace tobelin {

class TclError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds one reference to a Tcl_Obj.
class TclObj {
public:
    TclObj() = default;
    explicit TclObj(Tcl_Obj* obj);
    TclObj(const TclObj& other);
    TclObj& operator=(TclObj other);
    ~TclObj();

    Tcl_Obj* get() const { return obj_; }

private:
    Tcl_Obj* obj_ = nullptr;
};

// Tcl keeps text in a modified UTF-8 (NUL as C0 80, characters beyond the
// BMP as surrogate pairs); these two convert at the border.
TclObj tcl_text(std::string_view utf8);
std::string utf8_of(Tcl_Obj* obj);

// One argument of a call: text or a number or an object.
class TclArg {
public:
    TclArg(std::string_view text) : obj_(tcl_text(text)) {}
    TclArg(const char* text) : obj_(tcl_text(text)) {}
    TclArg(const std::string& text) : obj_(tcl_text(text)) {}
    TclArg(int number) : obj_(Tcl_NewIntObj(number)) {}
    TclArg(TclObj obj) : obj_(std::move(obj)) {}

    Tcl_Obj* get() const { return obj_.get(); }

private:
    TclObj obj_;
};

// Runs one command with its words; returns its result, throws TclError.
TclObj call(Tcl_Interp* interp, std::initializer_list<TclArg> words);
TclObj call(Tcl_Interp* interp, const std::vector<TclObj>& words);

// The elements of a Tcl list.
std::vector<TclObj> list_elements(Tcl_Interp* interp, Tcl_Obj* list);

// A command implemented in C++. Exceptions become Tcl errors, never
// unwinding through Tcl's C frames.
using CommandBody = std::function<TclObj(const std::vector<Tcl_Obj*>& args)>;
void create_command(Tcl_Interp* interp, const std::string& name, CommandBody body);

}  // namespace tobelin
