#!/usr/bin/env python3
"""Draws Haggleport's own screen files (screens/HGP-*.ANS) and the sample area list.

The pictures are built on an 80 by 23 grid of cells (character, foreground, background in
PC colours) and written as CP437 text with ANSI colour codes and CR LF line ends. Run it
after editing a picture: `python3 scripts/make_screens.py`. The door never needs it.
"""

from __future__ import annotations

import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCREENS = ROOT / "screens"
SAMPLES = ROOT / "samples"

COLUMNS = 80
ROWS = 23
# The door's local mirror wraps the moment a character lands in column 80, while most
# callers' terminals wait for the next one: a picture stays within 79 columns so both agree.
LAST_COLUMN = 79

ESC = "\x1b"
# PC colour (0 to 7) to the ANSI colour number of the same colour; the map is its own inverse.
ANSI_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7]

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, PINK, YELLOW, WHITE = range(8, 16)

# One letter per colour for the masks that colour the pictures below: lower case the dark
# colours, upper case the bright ones; "k" and "K" black and dark grey.
MASK_COLOUR = {
    "k": BLACK, "b": BLUE, "g": GREEN, "c": CYAN, "r": RED, "m": MAGENTA, "y": BROWN,
    "w": GREY, "K": DARK_GREY, "B": LIGHT_BLUE, "G": LIGHT_GREEN, "C": LIGHT_CYAN,
    "R": LIGHT_RED, "M": PINK, "Y": YELLOW, "W": WHITE,
}


class Canvas:
    """The caller's screen, rows 1 to 23 and columns 1 to 80, as the picture leaves it."""

    def __init__(self) -> None:
        self.cells = [[(" ", GREY, BLACK) for _ in range(COLUMNS)] for _ in range(ROWS)]

    def put(self, row: int, column: int, text: str, fg: int, bg: int = BLACK) -> None:
        for offset, char in enumerate(text):
            col = column + offset
            if not 1 <= row <= ROWS or not 1 <= col <= LAST_COLUMN:
                raise ValueError(f"{text!r} leaves the picture at row {row}, column {col}")
            self.cells[row - 1][col - 1] = (char, fg, bg)

    def centre(self, row: int, text: str, fg: int, bg: int = BLACK,
               left: int = 1, right: int = LAST_COLUMN) -> int:
        column = left + (right - left + 1 - len(text)) // 2
        self.put(row, column, text, fg, bg)
        return column

    def fill(self, row: int, left: int, right: int, char: str, fg: int, bg: int = BLACK) -> None:
        self.put(row, left, char * (right - left + 1), fg, bg)

    def paint(self, row: int, column: int, art: list[str], mask: list[str],
              bg: int = BLACK) -> None:
        """Lays a picture whose colours come from a mask of the same shape; a blank in the
        mask leaves the cell as it was, so a picture can sit on a painted background."""
        for line_no, (line, colours) in enumerate(zip(art, mask, strict=True)):
            if len(line) != len(colours):
                raise ValueError(f"mask line {line_no} is {len(colours)} wide, art {len(line)}")
            for offset, (char, key) in enumerate(zip(line, colours)):
                if key == " ":
                    continue
                cell_bg = self.cells[row + line_no - 1][column + offset - 1][2]
                self.put(row + line_no, column + offset, char, MASK_COLOUR[key],
                         bg if bg != BLACK else cell_bg)

    def box(self, top: int, left: int, bottom: int, right: int, fg: int,
            double: bool = False, bg: int = BLACK) -> None:
        h, v, tl, tr, bl, br = ("═", "║", "╔", "╗", "╚", "╝") if double else \
            ("─", "│", "┌", "┐", "└", "┘")
        self.put(top, left, tl + h * (right - left - 1) + tr, fg, bg)
        self.put(bottom, left, bl + h * (right - left - 1) + br, fg, bg)
        for row in range(top + 1, bottom):
            self.put(row, left, v, fg, bg)
            self.put(row, right, v, fg, bg)

    def band(self, top: int, title: str, hint: str = "") -> None:
        """The blue title band of the working screens: three rows, rounded by half blocks."""
        self.fill(top, 2, 78, "▄", BLUE)
        self.fill(top + 1, 2, 78, " ", WHITE, BLUE)
        self.put(top + 1, 4, "≈ ", LIGHT_CYAN, BLUE)
        self.put(top + 1, 6, title, WHITE, BLUE)
        if hint:
            self.put(top + 1, 76 - len(hint), hint, LIGHT_CYAN, BLUE)
        self.fill(top + 2, 2, 78, "▀", BLUE)

    def key(self, row: int, column: int, letter: str, name: str, note: str = "") -> None:
        """A menu key as "[A] Name", with a line of explanation under it."""
        self.put(row, column, "[", CYAN)
        self.put(row, column + 1, letter, YELLOW)
        self.put(row, column + 2, "]", CYAN)
        self.put(row, column + 4, name, WHITE)
        if note:
            self.put(row + 1, column + 4, note, GREY)


# Block letters: five rows of pixels, drawn two pixel rows to a text row with half blocks.
FONT = {
    "A": [".##.", "#..#", "####", "#..#", "#..#"],
    "D": ["###.", "#..#", "#..#", "#..#", "###."],
    "E": ["####", "#...", "###.", "#...", "####"],
    "F": ["####", "#...", "###.", "#...", "#..."],
    "G": [".###", "#...", "#.##", "#..#", ".###"],
    "H": ["#..#", "#..#", "####", "#..#", "#..#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#...", "#...", "#...", "#...", "####"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", ".##."],
    "P": ["###.", "#..#", "###.", "#...", "#..."],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#.."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    " ": ["..", "..", "..", "..", ".."],
}


def block_letters(word: str) -> list[str]:
    pixels = ["", "", "", "", "", ""]
    for index, letter in enumerate(word):
        glyph = FONT[letter] + ["." * len(FONT[letter][0])]
        for row in range(6):
            pixels[row] += ("." if index else "") + glyph[row]
    halves = {("#", "#"): "█", ("#", "."): "▀", (".", "#"): "▄", (".", "."): " "}
    return ["".join(halves[(top, low)] for top, low in zip(pixels[r], pixels[r + 1]))
            for r in (0, 2, 4)]


def title(canvas: Canvas, row: int, word: str, colours: tuple[int, int, int],
          bg: int = BLACK) -> None:
    lines = block_letters(word)
    width = len(lines[0])
    column = 1 + (LAST_COLUMN - width) // 2 + 1
    for offset, (line, fg) in enumerate(zip(lines, colours)):
        for index, char in enumerate(line):
            if char != " ":
                canvas.put(row + offset, column + index, char, fg, bg)


def waves(canvas: Canvas, row: int, left: int, right: int, phase: int = 0) -> None:
    pattern = "≈~ ≈≈ ~≈ ≈~≈  "
    colours = "BbbBbbbBbbBbbb"
    for col in range(left, right + 1):
        index = (col + phase) % len(pattern)
        canvas.put(row, col, pattern[index], MASK_COLOUR[colours[index]])


# --- Writing the file --------------------------------------------------------------------

def colour_code(current: tuple[int, int], wanted: tuple[int, int], blank: bool
                ) -> tuple[str, tuple[int, int]]:
    """The shortest SGR that goes from one PC colour pair to another. A blank cell shows
    only its background, so its foreground is left as it is."""
    fg, bg = current
    want_fg, want_bg = wanted
    if blank:
        want_fg = fg
    if (fg, bg) == (want_fg, want_bg):
        return "", current
    params = []
    if fg >= 8 and want_fg < 8:
        params.append("0")
        fg, bg = GREY, BLACK
    if want_fg >= 8 and fg < 8:
        params.append("1")
        fg |= 8
    if fg % 8 != want_fg % 8:
        params.append(str(30 + ANSI_COLOUR[want_fg % 8]))
    if bg != want_bg:
        params.append(str(40 + ANSI_COLOUR[want_bg]))
    return f"{ESC}[{';'.join(params)}m", (want_fg, want_bg)


def encode(canvas: Canvas, lines: int, clear: bool = True,
           end_colour: tuple[int, int] = (GREY, BLACK)) -> bytes:
    """The picture as `lines` CR LF lines. Shown from the top of a cleared screen, it leaves
    the cursor at the start of row lines + 1, in `end_colour`."""
    out = []
    current = (GREY, BLACK)
    for row in range(lines):
        text = f"{ESC}[0m{ESC}[2J{ESC}[H" if clear and row == 0 else ""
        cells = canvas.cells[row]
        used = max((i + 1 for i, (char, _, bg) in enumerate(cells)
                    if char != " " or bg != BLACK), default=0)
        for char, fg, bg in cells[:used]:
            code, current = colour_code(current, (fg, bg), char == " ")
            text += code + char
        if row == lines - 1 and current != end_colour:
            text += f"{ESC}[0m" if end_colour == (GREY, BLACK) else \
                colour_code(current, end_colour, False)[0]
        out.append(text + "\r\n")
    data = "".join(out).encode("cp437")
    for byte in data:
        if byte < 32 and byte not in (13, 10, 27) or byte == 127:
            raise ValueError(f"control byte {byte} would reach the caller as a code")
    return data


# --- The pictures ------------------------------------------------------------------------

def harbour_scene(canvas: Canvas, top: int) -> None:
    """A sloop at anchor, two market stalls on the quay and the harbour light: 11 rows."""
    for row, column, gull, colour in ((0, 12, "v", WHITE), (0, 36, "v", GREY),
                                      (1, 25, "v", GREY), (1, 48, "w", WHITE)):
        canvas.put(top + row, column, gull, colour)
    # The quay: a paved top along the lower half of one row, a stone face under it.
    canvas.fill(top + 6, 26, 75, "▄", GREY)
    canvas.fill(top + 7, 26, 75, "▓", DARK_GREY)
    canvas.paint(top + 1, 5, [
        "        │▀▀       ",
        "       ▄│▄        ",
        "     ▄██│██▄      ",
        "   ▄████│████▄    ",
        " ▄██████│██████▄  ",
        "▄▄▄▄▄▄▄▄█▄▄▄▄▄▄▄▄▄",
        " ▀██████████████▀ ",
    ], [
        "        yRR       ",
        "       wyW        ",
        "     wwwyWWW      ",
        "   wwwwwyWWWWW    ",
        " wwwwwwwyWWWWWWW  ",
        "yyyyyyyyyyyyyyyyyy",
        " yyyyyyyyyyyyyyyy ",
    ])
    canvas.paint(top + 2, 29, [
        "▄▄▄▄▄▄▄▄▄▄▄▄▄     ▄▄▄▄▄▄▄▄▄▄▄▄▄",
        "▀▄▀▄▀▄▀▄▀▄▀▄▀     ▀▄▀▄▀▄▀▄▀▄▀▄▀",
        "│ ■ ° ■ ∙ ■ │     │ ° ≡ ° ■ ≡ │",
        "█▀▀▀▀▀▀▀▀▀▀▀█     █▀▀▀▀▀▀▀▀▀▀▀█",
    ], [
        "RRRRRRRRRRRRR     GGGGGGGGGGGGG",
        "RWRWRWRWRWRWR     GWGWGWGWGWGWG",
        "y Y C M G R y     y W C Y M B y",
        "yyyyyyyyyyyyy     yyyyyyyyyyyyy",
    ])
    # The stalls' legs stand on the paving of the quay.
    for column in (29, 41, 47, 59):
        canvas.put(top + 6, column, "▀", BROWN, GREY)
    canvas.paint(top + 1, 64, [
        "  \\ ▄ /  ",
        "─ ▐███▌ ─",
        "  ▀█▀█▀  ",
        "   ███   ",
        "   ▓▓▓   ",
        "   ███   ",
    ], [
        "  Y R Y  ",
        "Y YYYYY Y",
        "  KWKWK  ",
        "   WWW   ",
        "   RRR   ",
        "   WWW   ",
    ])
    waves(canvas, top + 8, 2, 78)
    waves(canvas, top + 9, 2, 78, 5)
    waves(canvas, top + 10, 2, 78, 9)


def exec_screen() -> bytes:
    canvas = Canvas()
    title(canvas, 1, "HAGGLEPORT", (WHITE, YELLOW, BROWN))
    canvas.centre(4, "∙ The Harbour Market Of Classified Adverts ∙", LIGHT_CYAN)
    harbour_scene(canvas, 6)
    canvas.centre(18, "Buy  ∙  Sell  ∙  Swap  ∙  Haggle", WHITE)
    canvas.centre(19, "Post your wares, browse the stalls, answer by private mail.", GREY)
    canvas.put(21, 2, "Press [Enter] To Step Ashore", CYAN)
    canvas.put(21, 9, "Enter", YELLOW)
    return encode(canvas, 21)


def menu_screen() -> bytes:
    canvas = Canvas()
    canvas.box(1, 2, 19, 78, CYAN, double=True)
    for row in (2, 3, 4):
        canvas.fill(row, 3, 77, " ", WHITE, BLUE)
    title(canvas, 2, "HAGGLEPORT", (WHITE, YELLOW, YELLOW), bg=BLUE)
    for side in (5, 66):
        canvas.put(4, side, "≈ ≈≈ ≈ ≈", LIGHT_CYAN, BLUE)
    canvas.centre(5, "The Harbour Market Of Classified Adverts", LIGHT_CYAN, left=3, right=77)
    canvas.put(6, 2, "╟" + "─" * 75 + "╢", CYAN)
    # Row 8: the door writes its version at column 37 in bright green on this blue.
    canvas.fill(8, 4, 76, " ", WHITE, BLUE)
    canvas.put(8, 18, "Haggleport Version", WHITE, BLUE)
    canvas.put(8, 44, "∙", LIGHT_CYAN, BLUE)
    canvas.put(8, 47, "Open For Business", LIGHT_CYAN, BLUE)
    canvas.box(10, 5, 17, 38, CYAN)
    canvas.put(10, 7, " Adverts ", YELLOW)
    canvas.key(11, 8, "A", "Post An Advert", "set out your wares")
    canvas.key(13, 8, "V", "View The Adverts", "browse an area, reply")
    canvas.key(15, 8, "D", "Delete An Advert", "take down your own")
    canvas.box(10, 42, 17, 75, CYAN)
    canvas.put(10, 44, " The Harbour Office ", YELLOW)
    canvas.key(11, 45, "C", "Check Your Mail-Box", "read and answer mail")
    canvas.key(13, 45, "H", "Help & Harbour Rules", "how the market works")
    canvas.key(15, 45, "Q", "Quit To The BBS", "fair winds, trader")
    # Row 20 stays empty: the door writes its sysop-mode note there.
    waves(canvas, 21, 2, 78, 3)
    canvas.centre(22, "Press The Letter Of Your Choice", DARK_GREY)
    return encode(canvas, 22)


def help_screen() -> bytes:
    canvas = Canvas()
    canvas.box(1, 2, 20, 78, CYAN, double=True)
    canvas.fill(2, 3, 77, " ", WHITE, BLUE)
    canvas.centre(2, "Haggleport  ─  Help & Harbour Rules", WHITE, BLUE, left=3, right=77)
    canvas.put(3, 2, "╟" + "─" * 75 + "╢", CYAN)
    entries = [
        (5, "A", "Post An Advert", [
            "Choose an area, name the item and give a price",
            "that begins with 1 to 9; then up to ten lines.",
            "An empty line saves the advert."]),
        (9, "V", "View The Adverts", [
            "Choose an area and step through its adverts:",
            "(R) mails the poster, (N) next, (Q) back here."]),
        (12, "D", "Delete An Advert", [
            "Choose an area and give the advert's number;",
            "only your own adverts can be taken down."]),
        (15, "C", "Check Your Mail-Box", [
            "Read your messages; (R) answers the sender.",
            "Each message leaves once you answer or move on."]),
        (18, "H", "Help", ["This page."]),
        (19, "Q", "Quit", ["Back to the BBS."]),
    ]
    for row, letter, name, notes in entries:
        canvas.key(row, 5, letter, name)
        for offset, note in enumerate(notes):
            canvas.put(row + offset, 30, note, GREY)
    column = canvas.centre(21, "Press [Enter] To Return To The Quay", CYAN)
    canvas.put(21, column + 7, "Enter", YELLOW)
    return encode(canvas, 21)


def exit_screen() -> bytes:
    canvas = Canvas()
    title(canvas, 2, "FAIR WINDS", (WHITE, LIGHT_CYAN, CYAN))
    canvas.centre(6, "Thank you for trading at Haggleport.", WHITE)
    sunset = [
        "            ▄▄▄▄▄▄▄            ",
        "   ▄│▄   ▄███████████▄         ",
        "  ▄█│█▄ ███████████████        ",
        " ▀▀▀█▀▀▀█████████████████      ",
    ]
    canvas.paint(8, 24, sunset, [
        "            YYYYYYY            ",
        "   wyw   YYYYYYYYYYYYY         ",
        "  wwywW YYYYYYYYYYYYYYY        ",
        " yyyyyyyRRRRRRRRRRRRRRRRR      ",
    ])
    waves(canvas, 12, 2, 78, 2)
    waves(canvas, 13, 2, 78, 7)
    waves(canvas, 14, 2, 78, 11)
    canvas.centre(16, "Your adverts stay on the quay until you take them down,", GREY)
    canvas.centre(17, "and answers wait in your mail-box for your next call.", GREY)
    canvas.put(20, 2, "Press [Enter] To Return To The BBS", CYAN)
    canvas.put(20, 9, "Enter", YELLOW)
    return encode(canvas, 20)


def conf_screen() -> bytes:
    canvas = Canvas()
    canvas.box(1, 2, 12, 78, CYAN, double=True)
    canvas.fill(2, 3, 77, " ", WHITE, BLUE)
    canvas.centre(2, "Haggleport  ─  First-Run Set-Up", WHITE, BLUE, left=3, right=77)
    canvas.put(3, 2, "╟" + "─" * 75 + "╢", CYAN)
    canvas.put(4, 5, "Welcome, SysOp. Two questions and the market is ready:", WHITE)
    canvas.put(6, 5, "1.", YELLOW)
    canvas.put(6, 8, "The full path of the door's home directory, where its", GREY)
    canvas.put(7, 8, "configuration, screens, area list and callers' files live.", GREY)
    canvas.put(8, 5, "2.", YELLOW)
    canvas.put(8, 8, "Your own name, as the BBS gives it to the door. A caller", GREY)
    canvas.put(9, 8, "of that name may delete any advert.", GREY)
    canvas.put(11, 5, "The door then makes MESSAGES and ADDS and ends this call.", LIGHT_CYAN)
    return encode(canvas, 13)


def area_screen() -> bytes:
    canvas = Canvas()
    canvas.band(1, "Haggleport Market Areas", "Choose An Area By Its Number")
    return encode(canvas, 3)


def add_screen() -> bytes:
    canvas = Canvas()
    canvas.band(1, "Post An Advert", "An Empty Answer Goes Back")
    return encode(canvas, 3)


def line_screen() -> bytes:
    canvas = Canvas()
    canvas.put(1, 1, "■" + "─" * 77 + "■", CYAN)
    return encode(canvas, 1, clear=False)


def kill_screen() -> bytes:
    canvas = Canvas()
    canvas.band(1, "Delete An Advert", "Enter Nothing To Go Back")
    canvas.put(5, 3, "Only the caller who posted an advert, or the SysOp, may take it down.",
               GREY)
    canvas.put(6, 3, "A refused attempt is written to the SysOp's log.", GREY)
    # The door asks for the number right below, in the colour the picture leaves.
    return encode(canvas, 7, end_colour=(YELLOW, BLACK))


def msg2_screen() -> bytes:
    canvas = Canvas()
    canvas.band(1, "Your Mail-Box", "Private Mail From Other Traders")
    return encode(canvas, 4)


def msg_screen() -> bytes:
    canvas = Canvas()
    canvas.band(1, "Write A Private Message", "Up To Ten Lines")
    canvas.put(4, 3, "An empty line sends the message; an empty first line drops it.", GREY)
    return encode(canvas, 4)


SCREEN_FILES = {
    "HGP-EXEC.ANS": exec_screen,
    "HGP-CONF.ANS": conf_screen,
    "HGP-MENU.ANS": menu_screen,
    "HGP-HELP.ANS": help_screen,
    "HGP-EXIT.ANS": exit_screen,
    "HGP-AREA.ANS": area_screen,
    "HGP-ADD.ANS": add_screen,
    "HGP-LINE.ANS": line_screen,
    "HGP-KILL.ANS": kill_screen,
    "HGP-MSG2.ANS": msg2_screen,
    "HGP-MSG.ANS": msg_screen,
}

SAMPLE_AREAS = [
    "Boats, Nets & Marine Gear",
    "Computers, Modems & Software",
    "Home & Furniture",
    "Cars, Bikes & Trailers",
    "Swaps & Trades",
    "Wanted",
    "Services & Odd Jobs",
]


def main() -> int:
    SCREENS.mkdir(exist_ok=True)
    SAMPLES.mkdir(exist_ok=True)
    for name, draw in SCREEN_FILES.items():
        (SCREENS / name).write_bytes(draw())
    (SAMPLES / "HGPAREAS.CFG").write_bytes(
        "".join(area + "\r\n" for area in SAMPLE_AREAS).encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
