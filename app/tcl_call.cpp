/*
 * Wraps Tcl's C interface for the rest of the program. TclObj holds a counted reference; tcl_text
 * and utf8_of convert between standard UTF-8 and Tcl's own form of it. call runs a command and
 * throws its failure as TclError, while create_command goes the other way: a C++ function becomes
 * a Tcl command, and command_thunk turns its exceptions into Tcl errors.
 */
#include "app/tcl_call.h"

#include "processing/unicode_text.h"

namespace tobelin {

// A new Tcl object starts with a count of zero, so this reference makes the wrapper its owner.
// Null is allowed and means no object.
TclObj::TclObj(Tcl_Obj* obj) : obj_(obj)
{
    if (obj_)
        Tcl_IncrRefCount(obj_);
}

TclObj::TclObj(const TclObj& other) : TclObj(other.obj_) {}

// The parameter is a copy that leaves with the old object and releases it, so self-assignment
// needs no check.
TclObj& TclObj::operator=(TclObj other)
{
    std::swap(obj_, other.obj_);
    return *this;
}

TclObj::~TclObj()
{
    if (obj_)
        Tcl_DecrRefCount(obj_);
}

TclObj tcl_text(std::string_view utf8)
{
    std::string modified;
    modified.reserve(utf8.size());
    for (char32_t c : decode_utf8(utf8)) {
        if (c == 0) {
            // A zero character is written as two bytes, so the text holds no zero byte.
            modified += "\xC0\x80";
        } else if (c > 0xFFFF) {
            // Above U+FFFF each surrogate half is written as three bytes: U+1F600 gives v = F600
            // and the halves D83D and DE00.
            char32_t v = c - 0x10000;
            for (char32_t half : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)}) {
                modified += static_cast<char>(0xE0 | (half >> 12));
                modified += static_cast<char>(0x80 | ((half >> 6) & 0x3F));
                modified += static_cast<char>(0x80 | (half & 0x3F));
            }
        } else {
            modified += encode_utf8(std::u32string(1, c));
        }
    }
    return TclObj(Tcl_NewStringObj(modified.data(), static_cast<int>(modified.size())));
}

namespace {

// Decodes Tcl's bytes: standard sequences, C0 80, and surrogates encoded one
// by one (which the standard decoder rejects).
std::u32string decode_modified_utf8(const unsigned char* s, size_t n)
{
    std::u32string out;
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        if (b == 0xC0 && i + 1 < n && s[i + 1] == 0x80) {
            out.push_back(0);
            i += 2;
        } else if (b == 0xED && i + 2 < n && (s[i + 1] & 0xE0) == 0xA0 && (s[i + 2] & 0xC0) == 0x80) {
            // ED A0 BD gives D000 | 800 | 3D = D83D, the first half of that pair.
            out.push_back(0xD000 | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            // The lead byte tells the length; min keeps a sequence cut off at the end inside the
            // buffer.
            size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            std::u32string one = decode_utf8(std::string_view(reinterpret_cast<const char*>(s + i),
                                                              std::min(length, n - i)));
            out += one;
            i += std::min(length, n - i);
        }
    }
    // Join surrogate pairs.
    std::u32string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        char32_t c = out[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
            out[i + 1] <= 0xDFFF) {
            // D83D and DE00 give 10000 + F400 + 200 = 1F600.
            joined.push_back(0x10000 + ((c - 0xD800) << 10) + (out[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            joined.push_back(0xFFFD);
        } else {
            joined.push_back(c);
        }
    }
    return joined;
}

}  // namespace

std::string utf8_of(Tcl_Obj* obj)
{
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(obj, &length);
    return encode_utf8(
        decode_modified_utf8(reinterpret_cast<const unsigned char*>(bytes), static_cast<size_t>(length)));
}

// Each word reaches Tcl as a separate argument, with no substitution or splitting, so spaces and
// braces in paths need no quoting.
TclObj call(Tcl_Interp* interp, const std::vector<TclObj>& words)
{
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const TclObj& word : words)
        objv.push_back(word.get());
    if (Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
        throw TclError(utf8_of(Tcl_GetObjResult(interp)));
    // The reference keeps the result alive when a later command replaces it in the interpreter.
    return TclObj(Tcl_GetObjResult(interp));
}

TclObj call(Tcl_Interp* interp, std::initializer_list<TclArg> words)
{
    std::vector<TclObj> objs;
    objs.reserve(words.size());
    for (const TclArg& word : words)
        objs.emplace_back(word.get());
    return call(interp, objs);
}

std::vector<TclObj> list_elements(Tcl_Interp* interp, Tcl_Obj* list)
{
    // The elements belong to the list, so it must stay alive until they are copied with references
    // of their own.
    TclObj hold(list);
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &count, &elements) != TCL_OK)
        throw TclError(utf8_of(Tcl_GetObjResult(interp)));
    return std::vector<TclObj>(elements, elements + count);
}

namespace {

int command_thunk(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    auto* body = static_cast<CommandBody*>(data);
    try {
        // objv[0] is the command's name, which the body does not get.
        TclObj result = (*body)(std::vector<Tcl_Obj*>(objv + 1, objv + objc));
        Tcl_SetObjResult(interp, result.get() ? result.get() : Tcl_NewObj());
        return TCL_OK;
    } catch (const std::exception& e) {
        Tcl_SetObjResult(interp, tcl_text(e.what()).get());
        return TCL_ERROR;
    } catch (...) {
        // Nothing may unwind through Tcl's C frames.
        Tcl_SetObjResult(interp, tcl_text("unknown error").get());
        return TCL_ERROR;
    }
}

void delete_body(ClientData data)
{
    delete static_cast<CommandBody*>(data);
}

}  // namespace

// Tcl owns the copied body from here and frees it through delete_body when the command is deleted
// or replaced.
void create_command(Tcl_Interp* interp, const std::string& name, CommandBody body)
{
    Tcl_CreateObjCommand(interp, name.c_str(), command_thunk, new CommandBody(std::move(body)),
                         delete_body);
}

}  // namespace tobelin
