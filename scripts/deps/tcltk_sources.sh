# Sourced: the Debian source packages of Tcl and Tk that the Windows build
# and the portable Linux folder are both built from, and what the notices
# that ship with either take from them.
tcl_version=8.6.13+dfsg-2
tk_version=8.6.13-2

# tcltk_licenses TCL_SRC TK_SRC DIR: copies Tcl's and Tk's licence and
# copyright files, and the README of the zlib in Tcl's sources (which holds
# its licence), into DIR; prints the lines "tcl", "tk" and "zlib" of the
# versions file.
tcltk_licenses() {
  local tcl_src=$1 tk_src=$2 dir=$3
  cp "$tcl_src/license.terms" "$dir/tcl.license.terms"
  cp "$tcl_src/debian/copyright" "$dir/tcl.copyright"
  cp "$tk_src/license.terms" "$dir/tk.license.terms"
  cp "$tk_src/debian/copyright" "$dir/tk.copyright"
  cp "$tcl_src/compat/zlib/README" "$dir/zlib.README"
  echo "tcl ${tcl_version%%+*}"
  echo "tk ${tk_version%%-*}"
  echo "zlib $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$tcl_src/compat/zlib/zlib.h")"
}
