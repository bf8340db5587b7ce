# Reading what an X server shows, through libX11 and libXtst with ctypes: the program's
# toplevel window, its pixels, and typed keys. Used by the window figures in this folder.
import ctypes
import ctypes.util
import time

_x = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
_xtst = ctypes.CDLL(ctypes.util.find_library('Xtst') or 'libXtst.so.6')

Window = ctypes.c_ulong


class _Funcs(ctypes.Structure):
    _fields_ = [('create_image', ctypes.c_void_p), ('destroy_image', ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ('get_pixel', ctypes.c_void_p), ('put_pixel', ctypes.c_void_p), ('sub_image', ctypes.c_void_p),
                ('add_pixel', ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int), ('format', ctypes.c_int),
                ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
                ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong), ('obdata', ctypes.c_void_p), ('f', _Funcs)]


class _Attributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('depth', ctypes.c_int), ('visual', ctypes.c_void_p), ('root', Window),
                ('class_', ctypes.c_int), ('bit_gravity', ctypes.c_int), ('win_gravity', ctypes.c_int),
                ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong), ('backing_pixel', ctypes.c_ulong),
                ('save_under', ctypes.c_int), ('colormap', ctypes.c_ulong), ('map_installed', ctypes.c_int),
                ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long), ('your_event_mask', ctypes.c_long),
                ('do_not_propagate_mask', ctypes.c_long), ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_Attributes)]
_x.XGetImage.restype = ctypes.POINTER(_XImage)
_x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                         ctypes.c_ulong, ctypes.c_int]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x.XKeysymToKeycode.restype = ctypes.c_ubyte
_x.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x.XStringToKeysym.restype = ctypes.c_ulong
_x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window that goes away between two calls is not worth dying for.
_IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_ZPIXMAP = 2
_VIEWABLE = 2


class Screen:
    def __init__(self, display_name):
        self.d = None
        deadline = time.monotonic() + 10
        while not self.d and time.monotonic() < deadline:
            self.d = _x.XOpenDisplay(display_name.encode())
            if not self.d:
                time.sleep(0.05)
        if not self.d:
            raise RuntimeError(f'cannot open display {display_name}')
        _x.XSetErrorHandler(_IGNORE_ERRORS)
        self.root = _x.XDefaultRootWindow(self.d)

    def _children(self, window):
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        n = ctypes.c_uint()
        if not _x.XQueryTree(self.d, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            _x.XFree(kids)
        return out

    def mapped_window(self, min_width=400, min_height=300):
        """The first viewable top-level window at least this large, as (id, width, height)."""
        for w in self._children(self.root):
            a = _Attributes()
            if _x.XGetWindowAttributes(self.d, w, ctypes.byref(a)) and a.map_state == _VIEWABLE \
                    and a.width >= min_width and a.height >= min_height:
                return w, a.width, a.height
        return None

    def samples(self, window, width, height, step=8):
        """Pixels (r, g, b) on a grid `step` pixels apart, or None when the window is gone."""
        image = _x.XGetImage(self.d, window, 0, 0, width, height, 0xFFFFFFFF, _ZPIXMAP)
        if not image:
            return None
        try:
            im = image.contents
            raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            bpl = im.bytes_per_line
            out = []
            for y in range(step // 2, height, step):
                row = y * bpl
                for x in range(step // 2, width, step):
                    i = row + 4 * x
                    out.append((raw[i + 2], raw[i + 1], raw[i]))
            return out
        finally:
            image.contents.f.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def type_text(self, text):
        for ch in text:
            self.key(ch)

    def key(self, name):
        names = {'\n': 'Return', ' ': 'space', '-': 'minus', '.': 'period', '_': 'underscore'}
        sym = _x.XStringToKeysym(names.get(name, name).encode())
        code = _x.XKeysymToKeycode(self.d, sym)
        _xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        _xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        _x.XSync(self.d, 0)
        time.sleep(0.01)

    def move(self, x, y):
        _xtst.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        _x.XSync(self.d, 0)

    def click(self, x, y):
        _xtst.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        _xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        _xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        _x.XSync(self.d, 0)


def kind_of(samples):
    """What a frame mostly shows: 'black', 'grey', 'white', 'blue' (the splash colour alone),
    'splash' (the splash colour with its white badge and name), or 'page'."""
    n = len(samples)
    if n == 0:
        return 'none'
    counts = {'black': 0, 'grey': 0, 'white': 0, 'splash': 0}
    for r, g, b in samples:
        if r < 24 and g < 24 and b < 24:
            counts['black'] += 1
        elif b > 150 and r < 110 and b - r > 90:
            counts['splash'] += 1
        elif r > 245 and g > 245 and b > 245:
            counts['white'] += 1
        elif abs(r - g) < 12 and abs(g - b) < 12:
            counts['grey'] += 1
    # The splash is blue all over with only its small badge and name in white; the first
    # screens are blue too, around a large white card.
    if counts['splash'] > 0.5 * n and counts['white'] < 0.05 * n:
        return 'splash' if counts['white'] >= 3 else 'blue'
    counts['splash'] = 0
    best = max(counts, key=counts.get)
    return best if counts[best] > 0.6 * n else 'page'


def difference(a, b):
    """The share of grid points that differ clearly between two frames of the same size."""
    if not a or not b or len(a) != len(b):
        return 1.0
    return sum(1 for p, q in zip(a, b) if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 24) / len(a)
