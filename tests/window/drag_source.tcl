# A drag source that offers files the way file managers do: text/uri-list,
# percent-encoded file:// URIs, one per line:
#   wish drag_source.tcl STATUS-FILE URI...
# It appends the phases of each drag to STATUS-FILE: "dragging" once the
# drag holds the pointer, "status 1" or "status 0" when a window below
# accepts or refuses, "ended" when the drag is over.
package require tkdnd
set status_file [lindex $::argv 0]
set uris [lrange $::argv 1 end]
proc report {line} {
    set out [open $::status_file a]
    puts $out $line
    close $out
}
wm title . tobelin-drag-source
wm geometry . 200x100+700+100
label .source -text "drag me" -background yellow
pack .source -fill both -expand 1
tkdnd::drag_source register .source DND_Files
# Reported from the drag's own event loop, after the pointer is grabbed.
bind .source <<DragInitCmd>> {after idle {report dragging}; list copy DND_Files $::uris}
bind .source <<DragEndCmd>> {report ended}
trace add execution ::tkdnd::xdnd::_HandleXdndStatus leave \
    {apply {args {report "status $::tkdnd::xdnd::_dodragdrop_drop_target_accepts_drop"}}}
