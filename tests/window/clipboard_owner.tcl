# Owns the clipboard with the UTF-8 text of FILE, as a program that copied
# it would, and says so in FILE.owned:
#   wish clipboard_owner.tcl FILE
set path [lindex $argv 0]
set in [open $path]
fconfigure $in -encoding utf-8
set text [read $in]
close $in
wm withdraw .
clipboard clear
clipboard append $text
set out [open $path.owned w]
puts $out owned
close $out
