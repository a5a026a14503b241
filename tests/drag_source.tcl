# A drag source that offers files the way file managers do: text/uri-list,
# percent-encoded file:// URIs (given as arguments), one per line.
package require tkdnd
wm title . tobelin-drag-source
wm geometry . 200x100+700+100
label .source -text "drag me" -background yellow
pack .source -fill both -expand 1
tkdnd::drag_source register .source DND_Files
bind .source <<DragInitCmd>> {list copy DND_Files $::argv}
