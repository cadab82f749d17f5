# vel's tmux bindings (tmux 3.3 or later). Load them from ~/.tmux.conf with
#   source-file /usr/share/vel/vel.tmux
# (the path where your vel is installed; docs/vel.tmux in vel's source tree). The installed copy
# runs the installed vel by its full path; this one, in the source tree, the vel on the PATH of
# the tmux server. When vel does not start, the status line says so ("vel did not start") and
# the paste buffer is deleted all the same.
#
# prefix h: help on the word under the cursor of the current pane; in copy mode, under the copy
# cursor, over the rows that copy mode shows. Ctrl and the right mouse button (with mouse on):
# help on the word under the pointer.
#
# Both work inside the tmux server, without a tmux client on the way: capture-pane takes the
# pane's screen into a paste buffer of the client's own, and a borderless popup over the pane
# runs vel with the cursor and that buffer, which vel reads from the server and deletes. The
# screen's text is never written to a file. The word under the pointer reaches vel with its quotes, $, ` and \ left out.
bind-key h run-shell -C "\
capture-pane -eN -b 'vel#{client_pid}' -t '#{pane_id}' \
-S '#{?pane_in_mode,-#{scroll_position},0}' \
-E '#{?pane_in_mode,#{e|-:#{pane_height},#{e|+:#{scroll_position},1}},-}' ;\
display-popup -BE -t '#{pane_id}' -d '##{pane_current_path}' \
-x '##{popup_pane_left}' -y '##{popup_pane_top}' \
-w #{pane_width} -h #{pane_height} \
'vel --cursor #{e|+:1,#{?pane_in_mode,#{copy_cursor_x},#{cursor_x}}},#{e|+:1,#{?pane_in_mode,#{copy_cursor_y},#{cursor_y}}} --tmux-buffer vel#{client_pid} \
|| tmux delete-buffer -b vel#{client_pid} \\; display-message -d 0 \"vel did not start: vel\"'"
bind-key -n C-MouseDown3Pane run-shell -C "\
capture-pane -eN -b 'vel#{client_pid}' -t '#{pane_id}' \
-S '#{?pane_in_mode,-#{scroll_position},0}' \
-E '#{?pane_in_mode,#{e|-:#{pane_height},#{e|+:#{scroll_position},1}},-}' ;\
display-popup -BE -t '#{pane_id}' -d '##{pane_current_path}' \
-x '##{popup_pane_left}' -y '##{popup_pane_top}' \
-w #{pane_width} -h #{pane_height} \
'vel --cursor #{e|+:1,#{mouse_x}},#{e|+:1,#{mouse_y}} --tmux-buffer vel#{client_pid} -- \"#{s/['\"\$\`\\\\]//:mouse_word}\" \
|| tmux delete-buffer -b vel#{client_pid} \\; display-message -d 0 \"vel did not start: vel\"'"
