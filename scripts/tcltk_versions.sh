# Sourced: the Debian source packages of Tcl and Tk that the Windows build
# and the portable Linux folder are both built from.
tcl_version=8.6.13+dfsg-2
tk_version=8.6.13-2
