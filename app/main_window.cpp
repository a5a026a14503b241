/*
 * Builds the Tk window strip by strip and joins its controls to the C++ operations through Tcl
 * commands. The constructor settles scale, fonts and control sizes before it creates widgets.
 * Paths from the file dialog and from drops both pass through add_file_to_list, which keeps
 * file_paths, listed_paths and the list box in step; clear_list empties all three together.
 * run_process hands file_paths to run_processing along with a WindowRunView made on this window,
 * and until that returns `running` turns the Tcl commands into no-ops.
 */
#include "app/main_window.h"

#include "app/control_sizes.h"
#include "app/drop_layer.h"
#include "app/drop_text.h"
#include "app/window_platform.h"
#include "app/window_run_view.h"
#include "processing/files/file_io.h"
#include "processing/output_names.h"

namespace tobelin {
namespace {

// Tk's classic frames and labels do not inherit their parent's background, so each one is given
// this colour explicitly.
const char* const kBackground = "#f0f0f0";
const char* const kWaiting = "待機中...";

// The widget tree; the seven controls that the operations use are members.
const char* const kFrameTop = ".frame_top";
// Tk reads a widget's parent from its path name, so .frame_top must be created before
// .frame_top.label.
const char* const kTopLabel = ".frame_top.label";
const char* const kFrameList = ".frame_list";
const char* const kScrollbar = ".scrollbar";
const char* const kFrameSettings = ".frame_settings";
const char* const kFrameName = ".frame_settings.frame_name";
const char* const kLblName = ".frame_settings.frame_name.lbl_name";
const char* const kLblDesc = ".frame_settings.frame_name.lbl_desc";
const char* const kFrameResize = ".frame_settings.frame_resize";
const char* const kLblWidth = ".frame_settings.frame_resize.lbl_width";
const char* const kLblWidthDesc = ".frame_settings.frame_resize.lbl_width_desc";
const char* const kFrameQuality = ".frame_settings.frame_quality";
const char* const kLblQuality = ".frame_settings.frame_quality.lbl_quality";
const char* const kFrameFormat = ".frame_settings.frame_format";
const char* const kLblFormat = ".frame_settings.frame_format.lbl_format";
const char* const kFrameProgress = ".frame_progress";
const char* const kFrameBtn = ".frame_btn";
const char* const kBtnSelect = ".frame_btn.btn_select";
const char* const kBtnClear = ".frame_btn.btn_clear";
const char* const kBtnRun = ".frame_btn.btn_run";

// The Tcl commands behind the buttons, the drop and the close request.
const char* const kSelectFilesCommand = "::tobelin::select_files";
const char* const kClearListCommand = "::tobelin::clear_list";
const char* const kRunProcessCommand = "::tobelin::run_process";
const char* const kDropFilesCommand = "::tobelin::drop_files";
const char* const kCloseWindowCommand = "::tobelin::close_window";

// The controls that are given no font of their own use Tk's named fonts.
// At Tk's 10 points the name row is wider than the window; 9 points, the
// size of the usual desktop UI font, fits every row.
void use_interface_font_size(const TkDndWindow& window)
{
    // A positive -size is in points, which Tk converts for the display itself, so 9 does not go
    // through scale.px().
    for (const char* font : {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont",
                             "TkCaptionFont", "TkTooltipFont", "TkIconFont"})
        window.tk({"font", "configure", font, "-size", 9});
}

}  // namespace

// The base class is constructed first, so interp() can already be asked for the resolution when
// `scale` is initialised.
FileTobelinApp::FileTobelinApp() : scale(display_dpi(interp()))
{
    tk({"wm", "title", ".", "Tobelin"});
    // Tk wants "WIDTHxHEIGHT": "600x700" at 96 dpi, "900x1050" at 144 dpi.
    tk({"wm", "geometry", ".", std::to_string(scale.px(600)) + "x" + std::to_string(scale.px(700))});
    tk({".", "configure", "-background", kBackground});
    use_interface_font_size(*this);
    // Tk consults the option database when a widget is created, so sizes added after
    // create_widgets() would miss the existing controls.
    scale_control_sizes(interp(), scale);
    file_paths.clear();
    create_widgets();
}

// The packer gives out space in packing order, so the order of these calls is the order of the
// strips from top to bottom.
void FileTobelinApp::create_widgets()
{
    create_commands();
    create_top_strip();
    create_list_strip();
    create_settings_strip();
    create_progress_strip();
    create_button_strip();
}

void FileTobelinApp::create_commands()
{
    // Commands and drops that arrive under a run's message boxes wait for
    // nothing: they are passed over.
    auto command = [this](const char* name, void (FileTobelinApp::*operation)()) {
        // The inner lambda outlives this function, so it captures `operation` by value; `this`
        // stays valid as long as the window object, which cannot be copied.
        create_command(interp(), name, [this, operation](const std::vector<Tcl_Obj*>&) {
            if (!running)
                (this->*operation)();
            return TclObj();
        });
    };
    command(kSelectFilesCommand, &FileTobelinApp::select_files);
    command(kClearListCommand, &FileTobelinApp::clear_list);
    command(kRunProcessCommand, &FileTobelinApp::run_process);
    // Closing does what Tk does by default, but not under a run's boxes:
    // the run must reach its end first.
    create_command(interp(), kCloseWindowCommand, [this](const std::vector<Tcl_Obj*>&) {
        // A close request is not among the events that the input hold filters, so it needs this
        // test of its own. One that arrives during a run is dropped, not remembered.
        if (!running)
            tk({"destroy", "."});
        return TclObj();
    });
    tk({"wm", "protocol", ".", "WM_DELETE_WINDOW", kCloseWindowCommand});
    // The drop layer hands over the dropped paths as a Tcl list, quoted by
    // Tcl's rules; the drop text is made from its elements.
    create_command(interp(), kDropFilesCommand, [this](const std::vector<Tcl_Obj*>& args) {
        // `args` holds the words after the command's name, and the whole list of dropped paths is
        // one word.
        if (args.size() != 1)
            throw TclError("wrong # args: should be \"drop_files data\"");
        if (running)
            return TclObj();
        std::vector<std::string> dropped;
        for (const TclObj& path : list_elements(interp(), args[0]))
            dropped.push_back(utf8_of(path.get()));
        // The paths /p/a.png and /p/my cat.png become "/p/a.png {/p/my cat.png}", which drop_files
        // splits into the same two again.
        drop_files(drop_text_of(dropped));
        return TclObj();
    });
}

void FileTobelinApp::create_top_strip()
{
    tk({"frame", kFrameTop, "-background", kBackground});
    tk({"pack", kFrameTop, "-side", "top", "-fill", "x", "-padx", scale.px(20), "-pady", scale.px(10)});
    tk({"label", kTopLabel, "-text",
        "画像ファイルをドラッグ&ドロップ、または「ファイル選択」\n(画像以外はリネームのみ行われます)",
        "-font", "Meiryo 10", "-background", kBackground, "-justify", "left"});
    tk({"pack", kTopLabel, "-side", "left"});
}

void FileTobelinApp::create_list_strip()
{
    // tkdnd 2.6 looks for a drop target only among the main window's own
    // children, so the list box and its scroll bar are children of "." that
    // are placed inside frame_list.
    tk({"frame", kFrameList});
    // This is the one strip packed with -expand, so it takes the height that the others leave when
    // the window grows.
    tk({"pack", kFrameList, "-side", "top", "-fill", "both", "-expand", 1, "-padx", scale.px(20),
        "-pady", scale.px(5)});
    tk({"listbox", listbox, "-selectmode", "extended", "-height", 10});
    // Siblings stack in order of creation: the frame has to be made before the list box and the
    // scroll bar, or it would cover them.
    tk({"pack", listbox, "-in", kFrameList, "-side", "left", "-fill", "both", "-expand", 1});
    tk({"scrollbar", kScrollbar, "-orient", "vertical", "-command", listbox + " yview"});
    tk({"pack", kScrollbar, "-in", kFrameList, "-side", "right", "-fill", "y"});
    // The other half of the link: the scroll bar moves the list through yview, and the list
    // reports its visible range back through set.
    tk({listbox, "configure", "-yscrollcommand", std::string(kScrollbar) + " set"});
    register_drop_target(interp(), listbox, kDropFilesCommand);
}

void FileTobelinApp::create_settings_strip()
{
    tk({"labelframe", kFrameSettings, "-text", "変換・出力設定", "-font", "Meiryo 10 bold",
        "-background", kBackground, "-padx", scale.px(10), "-pady", scale.px(10)});
    tk({"pack", kFrameSettings, "-side", "top", "-fill", "x", "-padx", scale.px(20), "-pady",
        scale.px(10)});
    // A row: its frame and its label, 18 characters wide, so that the
    // fields of the four rows line up.
    auto row = [this](const char* frame, const char* label, const char* text) {
        tk({"frame", frame, "-background", kBackground});
        tk({"pack", frame, "-side", "top", "-fill", "x", "-pady", scale.px(5)});
        tk({"label", label, "-text", text, "-width", 18, "-anchor", "w", "-background", kBackground});
        tk({"pack", label, "-side", "left"});
    };
    // Packs a control that already exists. With -side left the order of calls is the order on
    // screen: label, field, description.
    auto field = [this](const std::string& control) {
        tk({"pack", control, "-side", "left", "-padx", scale.px(5)});
    };
    auto description = [this](const char* label, const char* text) {
        tk({"label", label, "-text", text, "-font", "Meiryo 8", "-foreground", "#555",
            "-background", kBackground});
        tk({"pack", label, "-side", "left"});
    };

    row(kFrameName, kLblName, "ファイル名 (任意):");
    // Widths of entries, labels and buttons count characters and follow the font, so they are not
    // scaled.
    tk({"entry", entry_name, "-width", 30});
    field(entry_name);
    description(kLblDesc, "(空欄=自動, 入力=連番)");

    row(kFrameResize, kLblWidth, "横幅リサイズ (px):");
    tk({"entry", entry_width, "-width", 10});
    field(entry_width);
    description(kLblWidthDesc, "(空欄=リサイズなし)");

    row(kFrameQuality, kLblQuality, "画質・圧縮率:");
    tk({"ttk::combobox", combo_quality, "-values", "100% 90% 80% 70% 60% 50% 40% 30% 20% 10%",
        "-width", 8, "-state", "readonly"});
    // Index 1 is the second value, 90%. clear_list sets the same index, so the two must change
    // together.
    tk({combo_quality, "current", 1});
    field(combo_quality);

    row(kFrameFormat, kLblFormat, "ファイル形式:");
    // The values are one Tcl list, so the space separates two choices: index 0 is 元の形式のまま, index 1
    // is WebPに変換.
    tk({"ttk::combobox", combo_format, "-values", "元の形式のまま WebPに変換", "-width", 15,
        "-state", "readonly"});
    tk({combo_format, "current", 0});
    field(combo_format);
}

void FileTobelinApp::create_progress_strip()
{
    tk({"frame", kFrameProgress, "-background", kBackground});
    // Two-sided padding: 10 design pixels above the strip and none below.
    tk({"pack", kFrameProgress, "-side", "top", "-fill", "x", "-padx", scale.px(20),
        "-pady", scale.px(10, 0)});
    tk({"label", lbl_status, "-text", kWaiting, "-font", "Meiryo 9", "-background", kBackground});
    tk({"pack", lbl_status, "-side", "top", "-anchor", "w"});
    // The length is just the requested width; -fill x stretches the bar to the strip, 600 - 2 * 20
    // = 560 pixels at 96 dpi in the initial window.
    tk({"ttk::progressbar", progress_bar, "-orient", "horizontal", "-length", scale.px(100), "-mode",
        "determinate"});
    tk({"pack", progress_bar, "-side", "top", "-fill", "x", "-pady", scale.px(5)});
}

void FileTobelinApp::create_button_strip()
{
    tk({"frame", kFrameBtn, "-background", kBackground});
    tk({"pack", kFrameBtn, "-side", "top", "-fill", "x", "-padx", scale.px(20), "-pady",
        scale.px(15)});
    tk({"button", kBtnSelect, "-text", "ファイル選択", "-width", 15, "-command",
        kSelectFilesCommand});
    tk({"pack", kBtnSelect, "-side", "left", "-padx", scale.px(0, 5)});
    tk({"button", kBtnClear, "-text", "リストをクリア", "-width", 15, "-command",
        kClearListCommand});
    tk({"pack", kBtnClear, "-side", "left"});
    tk({"button", kBtnRun, "-text", "処理実行", "-width", 15, "-font", "Meiryo 10 bold",
        "-background", "#007bff", "-foreground", "white", "-command", kRunProcessCommand});
    tk({"pack", kBtnRun, "-side", "right"});
}

// Paths that are not regular files, and repeats, are skipped without a message. The file test
// comes first because add() also records the path: one recorded while no file was there would be
// refused as a repeat later.
void FileTobelinApp::add_file_to_list(const std::string& path)
{
    if (!is_regular_file_at(path))
        return;
    if (!listed_paths.add(path))
        return;
    // Appended here and to the list box in the same order, so a row's index is also its index in
    // file_paths, the order handed to the run.
    file_paths.push_back(path);
    tk({listbox, "insert", "end", path});
}

void FileTobelinApp::select_files()
{
    // With -multiple the result is a Tcl list, so paths with spaces stay whole. A cancelled dialog
    // gives an empty result, and the loop adds nothing.
    TclObj chosen = tk({"tk_getOpenFile", "-multiple", 1, "-title",
                        "処理するファイルを選択してください", "-filetypes",
                        "{{All Files} {*.* *}}"});
    for (const TclObj& path : list_elements(interp(), chosen.get()))
        add_file_to_list(utf8_of(path.get()));
}

void FileTobelinApp::drop_files(const std::string& drop_text)
{
    for (const std::string& path : parse_dnd_paths(drop_text))
        add_file_to_list(path);
}

std::vector<std::string> FileTobelinApp::parse_dnd_paths(std::string_view drop_text)
{
    // The qualifier is needed: the bare name would find this member function and recurse without
    // end.
    return tobelin::parse_dnd_paths(drop_text);
}

// Returns the window to its starting state, options included. listed_paths has to be emptied with
// file_paths, or the cleared files could not be added again.
void FileTobelinApp::clear_list()
{
    file_paths.clear();
    listed_paths.clear();
    tk({listbox, "delete", 0, "end"});
    tk({entry_name, "delete", 0, "end"});
    tk({entry_width, "delete", 0, "end"});
    tk({combo_quality, "current", 1});
    tk({combo_format, "current", 0});
    tk({lbl_status, "configure", "-text", kWaiting});
    tk({progress_bar, "configure", "-value", 0});
}

void FileTobelinApp::run_process()
{
    // The destructor resets the flag even when run_processing throws; if it stayed set, the
    // buttons, drops and the close request would remain dead.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running_now(running);
    // Destroyed before running_now, so the earlier input state is back before commands are
    // accepted again. The flag is needed beside the hold because the hold is released for message
    // boxes.
    InputHeld held(hold, true);
    WindowRunView view(*this);
    // Every run ends with a box, which drops the input made under the run
    // before it opens; what comes once it is closed is the user's next.
    run_processing(file_paths, view);
}

bool FileTobelinApp::is_image_file(std::string_view path)
{
    return tobelin::is_image_file(path);
}

std::string FileTobelinApp::get_auto_filename(std::string_view stem)
{
    return tobelin::get_auto_filename(stem);
}

}  // namespace tobelin
