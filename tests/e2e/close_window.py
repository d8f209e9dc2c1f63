# close_window.py ID: asks the window to close as the close button of its frame
# does: the window manager's WM_DELETE_WINDOW message (ICCCM 4.2.8.1). Xvfb runs
# no window manager, so the tests send it themselves. Fails when the window does
# not take that message, as a frame's close button would then do nothing.
import sys

from Xlib import X, display
from Xlib.protocol import event

screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1], 0))
protocols = screen.intern_atom("WM_PROTOCOLS")
delete = screen.intern_atom("WM_DELETE_WINDOW")
if delete not in (window.get_wm_protocols() or []):
    sys.exit(f"window {sys.argv[1]} does not take WM_DELETE_WINDOW")
message = event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(message, event_mask=X.NoEventMask)
screen.sync()
