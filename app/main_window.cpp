#include "app/main_window.h"

#include <sys/stat.h>

#include "app/drop_text.h"
#include "app/window_run_view.h"
#include "processing/output_names.h"

namespace tobelin {
namespace {

const char* const kBackground = "#f0f0f0";
const char* const kWaiting = "待機中...";

// The controls that are given no font of their own use Tk's named fonts.
// At Tk's 10 points the name row is wider than the window; 9 points, the
// size of the usual desktop UI font, fits every row.
void use_interface_font_size(const TkDndWindow& window)
{
    for (const char* font : {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont",
                             "TkCaptionFont", "TkTooltipFont", "TkIconFont"})
        window.tk({"font", "configure", font, "-size", 9});
}

bool is_existing_regular_file(const std::string& path)
{
    struct stat info;
    return !path.empty() && path.find('\0') == std::string::npos &&
           ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

FileTobelinApp::FileTobelinApp()
{
    tk({"wm", "title", ".", "Tobelin"});
    tk({"wm", "geometry", ".", "600x700"});
    tk({".", "configure", "-background", kBackground});
    use_interface_font_size(*this);
    file_paths.clear();
    create_widgets();
}

void FileTobelinApp::create_widgets()
{
    auto command = [this](const char* name, void (FileTobelinApp::*operation)()) {
        create_command(interp(), name, [this, operation](const std::vector<Tcl_Obj*>&) {
            if (!running)
                (this->*operation)();
            return TclObj();
        });
    };
    command("::tobelin::select_files", &FileTobelinApp::select_files);
    command("::tobelin::clear_list", &FileTobelinApp::clear_list);
    command("::tobelin::run_process", &FileTobelinApp::run_process);
    // Closing does what Tk does by default, but not under a run's boxes:
    // the run must reach its end first.
    create_command(interp(), "::tobelin::close_window", [this](const std::vector<Tcl_Obj*>&) {
        if (!running)
            tk({"destroy", "."});
        return TclObj();
    });
    tk({"wm", "protocol", ".", "WM_DELETE_WINDOW", "::tobelin::close_window"});
    // tkdnd hands over the dropped paths as a Tcl list, quoted by Tcl's
    // rules; the drop text is made from its elements.
    create_command(interp(), "::tobelin::drop_files", [this](const std::vector<Tcl_Obj*>& args) {
        if (args.size() != 1)
            throw TclError("wrong # args: should be \"drop_files data\"");
        if (running)
            return TclObj();
        std::vector<std::string> dropped;
        for (const TclObj& path : list_elements(interp(), args[0]))
            dropped.push_back(utf8_of(path.get()));
        drop_files(drop_text_of(dropped));
        return TclObj();
    });

    tk({"frame", ".frame_top", "-background", kBackground});
    tk({"pack", ".frame_top", "-side", "top", "-fill", "x", "-padx", 20, "-pady", 10});
    tk({"label", ".frame_top.label", "-text",
        "画像ファイルをドラッグ&ドロップ、または「ファイル選択」\n(画像以外はリネームのみ行われます)",
        "-font", "Meiryo 10", "-background", kBackground, "-justify", "left"});
    tk({"pack", ".frame_top.label", "-side", "left"});

    // tkdnd 2.6 looks for a drop target only among the main window's own
    // children, so the list box and its scroll bar are children of "." that
    // are placed inside frame_list.
    tk({"frame", ".frame_list"});
    tk({"pack", ".frame_list", "-side", "top", "-fill", "both", "-expand", 1, "-padx", 20,
        "-pady", 5});
    tk({"listbox", listbox, "-selectmode", "extended", "-height", 10});
    tk({"pack", listbox, "-in", ".frame_list", "-side", "left", "-fill", "both", "-expand", 1});
    tk({"scrollbar", ".scrollbar", "-orient", "vertical", "-command", ".listbox yview"});
    tk({"pack", ".scrollbar", "-in", ".frame_list", "-side", "right", "-fill", "y"});
    tk({listbox, "configure", "-yscrollcommand", ".scrollbar set"});
    tk({"tkdnd::drop_target", "register", listbox, "DND_Files"});
    tk({"bind", listbox, "<<Drop>>", "::tobelin::drop_files %D"});

    tk({"labelframe", ".frame_settings", "-text", "変換・出力設定", "-font", "Meiryo 10 bold",
        "-background", kBackground, "-padx", 10, "-pady", 10});
    tk({"pack", ".frame_settings", "-side", "top", "-fill", "x", "-padx", 20, "-pady", 10});
    auto row = [this](const std::string& frame, const std::string& label_name, const char* text) {
        tk({"frame", frame, "-background", kBackground});
        tk({"pack", frame, "-side", "top", "-fill", "x", "-pady", 5});
        std::string label = frame + "." + label_name;
        tk({"label", label, "-text", text, "-width", 18, "-anchor", "w", "-background", kBackground});
        tk({"pack", label, "-side", "left"});
    };
    auto description = [this](const std::string& path, const char* text) {
        tk({"label", path, "-text", text, "-font", "Meiryo 8", "-foreground", "#555",
            "-background", kBackground});
        tk({"pack", path, "-side", "left"});
    };

    row(".frame_settings.frame_name", "lbl_name", "ファイル名 (任意):");
    tk({"entry", entry_name, "-width", 30});
    tk({"pack", entry_name, "-side", "left", "-padx", 5});
    description(".frame_settings.frame_name.lbl_desc", "(空欄=自動, 入力=連番)");

    row(".frame_settings.frame_resize", "lbl_width", "横幅リサイズ (px):");
    tk({"entry", entry_width, "-width", 10});
    tk({"pack", entry_width, "-side", "left", "-padx", 5});
    description(".frame_settings.frame_resize.lbl_width_desc", "(空欄=リサイズなし)");

    row(".frame_settings.frame_quality", "lbl_quality", "画質・圧縮率:");
    tk({"ttk::combobox", combo_quality, "-values",
        "100% 90% 80% 70% 60% 50% 40% 30% 20% 10%", "-width", 8, "-state", "readonly"});
    tk({combo_quality, "current", 1});
    tk({"pack", combo_quality, "-side", "left", "-padx", 5});

    row(".frame_settings.frame_format", "lbl_format", "ファイル形式:");
    tk({"ttk::combobox", combo_format, "-values", "元の形式のまま WebPに変換", "-width", 15,
        "-state", "readonly"});
    tk({combo_format, "current", 0});
    tk({"pack", combo_format, "-side", "left", "-padx", 5});

    tk({"frame", ".frame_progress", "-background", kBackground});
    tk({"pack", ".frame_progress", "-side", "top", "-fill", "x", "-padx", 20, "-pady", "10 0"});
    tk({"label", lbl_status, "-text", kWaiting, "-font", "Meiryo 9", "-background", kBackground});
    tk({"pack", lbl_status, "-side", "top", "-anchor", "w"});
    tk({"ttk::progressbar", progress_bar, "-orient", "horizontal", "-length", 100, "-mode",
        "determinate"});
    tk({"pack", progress_bar, "-side", "top", "-fill", "x", "-pady", 5});

    tk({"frame", ".frame_btn", "-background", kBackground});
    tk({"pack", ".frame_btn", "-side", "top", "-fill", "x", "-padx", 20, "-pady", 15});
    tk({"button", ".frame_btn.btn_select", "-text", "ファイル選択", "-width", 15, "-command",
        "::tobelin::select_files"});
    tk({"pack", ".frame_btn.btn_select", "-side", "left", "-padx", "0 5"});
    tk({"button", ".frame_btn.btn_clear", "-text", "リストをクリア", "-width", 15, "-command",
        "::tobelin::clear_list"});
    tk({"pack", ".frame_btn.btn_clear", "-side", "left"});
    tk({"button", ".frame_btn.btn_run", "-text", "処理実行", "-width", 15, "-font",
        "Meiryo 10 bold", "-background", "#007bff", "-foreground", "white", "-command",
        "::tobelin::run_process"});
    tk({"pack", ".frame_btn.btn_run", "-side", "right"});
}

void FileTobelinApp::add_file_to_list(const std::string& path)
{
    if (!is_existing_regular_file(path))
        return;
    for (const std::string& listed : file_paths)
        if (listed == path)
            return;
    file_paths.push_back(path);
    tk({listbox, "insert", "end", path});
}

void FileTobelinApp::select_files()
{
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
    return tobelin::parse_dnd_paths(drop_text);
}

void FileTobelinApp::clear_list()
{
    file_paths.clear();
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
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running_now(running);
    WindowRunView view(*this);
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
