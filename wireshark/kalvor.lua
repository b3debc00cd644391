-- Kalvor's journal of a serial line in Wireshark: the traffic cut into frames and named as
-- Kalvor's frames view names them ("48 'H'  тест памяти  КС 28 верна"), with the sensor packets,
-- the terminals' answers and the noise between frames.
--
-- A journal is a .pcapng on link type USER0: one packet per run, the bytes that went one way in
-- one go, with its time and its direction in the packet's flags (inbound: from the line,
-- outbound: sent by Kalvor). A packet without a direction counts as received. The monitor's
-- packets are on link type USER0; Kalvor's own exchanges (settings read and written, tests,
-- scans) on an interface of their own on USER1, and a frame never runs from one into the other.
--
-- Kalvor's package installs this file in Wireshark's global Lua plugins folder. Elsewhere copy it
-- into the personal one (Help > About Wireshark > Folders), or name it on the command line:
--   tshark -X lua_script:kalvor.lua -2 -r journal.pcapng -T fields -e kalvor.row
--
-- Frames over several packets. A tick may end in the middle of a frame, and where a frame ends
-- can depend on the bytes after it, so frames are cut over the whole journal, not packet by
-- packet; a frame belongs to the packet of its first byte. The first pass over the file keeps
-- every packet's bytes; once a packet is dissected again (Wireshark after loading a file, tshark
-- with -2) the journal is cut as Kalvor cuts it, and a frame that goes on into later packets is
-- shown whole in its first packet, from bytes put together under "Кадр" beside the packet's. In a
-- single pass (tshark without -2) only the packets so far are known: a packet shows the frames
-- that start in it as far as its bytes go, and a frame that the following packets complete or
-- change is shown again, whole, in the packet that does, with the packet of its first byte.

local kalvor = Proto("kalvor", "Kalvor line traffic")

local fields = {
    row = ProtoField.string("kalvor.row", "Frame", base.UNICODE),
    direction = ProtoField.string("kalvor.direction", "Direction"),
    index = ProtoField.uint8("kalvor.index", "Index", base.HEX),
    kind = ProtoField.string("kalvor.kind", "Kind", base.UNICODE),
    payload = ProtoField.string("kalvor.payload", "Payload", base.UNICODE),
    check = ProtoField.string("kalvor.check", "Check byte verdict"),
    check_byte = ProtoField.uint8("kalvor.check_byte", "Check byte", base.HEX),
    check_expected = ProtoField.uint8("kalvor.check_expected", "Expected check byte", base.HEX),
    first_packet = ProtoField.framenum("kalvor.first_packet", "Packet of its first byte"),
    continues_from = ProtoField.framenum("kalvor.continues_from",
                                         "Continues the frame of packet"),
    program = ProtoField.bool("kalvor.program", "Kalvor's own exchange"),
}
kalvor.fields = {}
for _, field in pairs(fields) do
    table.insert(kalvor.fields, field)
end

-- Wireshark takes a packet's direction flags into its point-to-point direction.
local P2P_DIR_SENT = 0

-- The bytes that mean something on the line.
local PREAMBLE = 0xFF
local PREAMBLE_LENGTH = 4
local FRAME_END = 0x3F -- '?'
local REPLY_SEPARATOR = 0x3A -- ':'
local ANSWER_START = 0x24 -- '$'
local REJECTION = 0x23 -- '#'
local LOWEST_INDEX = 0x47 -- 'G'
local READ_COMMAND = "$$"
local WRITE_COMMAND = "!"
local SET_INDEX_COMMAND = "$0"
local CANCEL_INDEX_COMMAND = "$1"
local MASTER_CARD_COMMAND = "$4"
local MEMORY_TEST_COMMAND = "/8"
local ACKNOWLEDGE_COMMAND = "+"
local PROBE_SUFFIX = "02"
local MEMORY_TEST_PASSED = "\x21"
local MEMORY_TEST_FAULT = "\x45"

-- As the frames view has them: a longer stretch of noise goes on in the next frame, and a '?'
-- that never comes must not make a frame without end.
local NOISE_BYTES_PER_FRAME = 16
local MAX_COMMAND_LENGTH = 128
local MAX_REPLY_LENGTH = 497

local SENT, RECEIVED = "sent", "received"

-- Lua 5.2 has bit32; Wireshark brings its bit library to the Lua versions without it.
local bxor = (bit32 or bit).bxor

-- Characters: each byte as Kalvor's monitor pane shows it (Windows-1251, with an OEM font's
-- glyphs for the control bytes), in UTF-8.

local function utf8_character(code)
    if code < 0x80 then
        return string.char(code)
    elseif code < 0x800 then
        return string.char(0xC0 + math.floor(code / 0x40), 0x80 + code % 0x40)
    end
    return string.char(0xE0 + math.floor(code / 0x1000), 0x80 + math.floor(code / 0x40) % 0x40,
                       0x80 + code % 0x40)
end

local REPLACEMENT = 0xFFFD
local CONTROL_GLYPHS = { -- 0x01 to 0x1F
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x25E6, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x25AA, 0x25AB, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
}
local WINDOWS_1251_HIGH = { -- 0x80 to 0xBF; 0xC0 to 0xFF are А to я in order
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    REPLACEMENT, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, REPLACEMENT, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
}

local CHARACTER_CODES = {}
for byte = 0, 255 do
    local code
    if byte == 0 then
        code = 0x200B -- zero width space
    elseif byte < 0x20 then
        code = CONTROL_GLYPHS[byte]
    elseif byte == 0x7F then
        code = 0x2302
    elseif byte < 0x80 then
        code = byte
    elseif byte < 0xC0 then
        code = WINDOWS_1251_HIGH[byte - 0x7F]
    else
        code = 0x0410 + byte - 0xC0
    end
    CHARACTER_CODES[byte] = code
end
local CHARACTERS = {}
for byte = 0, 255 do
    CHARACTERS[byte] = utf8_character(CHARACTER_CODES[byte])
end

-- Each byte of `bytes` as `names` has it, one after another with `separator` between.
local function named_bytes(bytes, names, separator)
    local named = {}
    for i = 1, #bytes do
        named[i] = names[bytes:byte(i)]
    end
    return table.concat(named, separator)
end

local function traffic_text(bytes)
    return named_bytes(bytes, CHARACTERS, "")
end

local HEX_PAIRS = {}
for byte = 0, 255 do
    HEX_PAIRS[byte] = string.format("%02X", byte)
end
-- Two hex digits, in either case, and the byte they write.
local HEX_VALUES = {}
local HEX_DIGITS = {}
for value = 0, 15 do
    local digit = string.format("%X", value)
    HEX_DIGITS[digit] = value
    HEX_DIGITS[digit:lower()] = value
end
for high, high_value in pairs(HEX_DIGITS) do
    for low, low_value in pairs(HEX_DIGITS) do
        HEX_VALUES[high .. low] = string.char(high_value * 16 + low_value)
    end
end

local function hex_pair(byte)
    return HEX_PAIRS[byte]
end

local function spaced_hex_pairs(bytes)
    return named_bytes(bytes, HEX_PAIRS, " ")
end

local function index_text(byte)
    -- Control bytes have only the pane's stand-in glyphs: the hex says it better.
    local code = CHARACTER_CODES[byte]
    if byte < 0x20 or byte == 0x7F or code == REPLACEMENT then
        return hex_pair(byte)
    end
    return hex_pair(byte) .. " '" .. CHARACTERS[byte] .. "'"
end

local function quoted(bytes)
    return "«" .. traffic_text(bytes) .. "»"
end

-- Pairs of hex digits as the values they write, or nil when they are not.
local function hex_values(digits)
    if #digits % 2 ~= 0 or digits:find("[^0-9A-Fa-f]") then
        return nil
    end
    return (digits:gsub("..", HEX_VALUES))
end

local function offline_addresses(addresses)
    if #addresses == 0 then
        return false
    end
    for i = 1, #addresses do
        local address = addresses:byte(i)
        if not (address == 0x14 or address == 0x15 or (address >= 0x20 and address <= 0x24)) then
            return false
        end
    end
    return true
end

local function paired(addresses, values)
    local items = {}
    for i = 1, #values do
        local item = hex_pair(values:byte(i))
        if i <= #addresses then
            item = hex_pair(addresses:byte(i)) .. "=" .. item
        end
        items[i] = item
    end
    return table.concat(items, " ")
end

-- The journal: the runs in the order of their packets, each with its place among all bytes.

local Journal = {}
Journal.__index = Journal

local function new_journal()
    return setmetatable({ runs = {}, size = 0, by_packet = {} }, Journal)
end

function Journal:append(packet, direction, program, bytes)
    local run = { packet = packet, direction = direction, program = program, bytes = bytes,
                  start = self.size, stop = self.size + #bytes }
    table.insert(self.runs, run)
    self.by_packet[packet] = #self.runs
    self.size = run.stop
end

function Journal:run_at(offset)
    local low, high = 1, #self.runs
    while low < high do
        local middle = math.floor((low + high + 1) / 2)
        if self.runs[middle].start <= offset then
            low = middle
        else
            high = middle - 1
        end
    end
    return low
end

function Journal:bytes(from, to)
    local run = self:run_at(from)
    local held = self.runs[run]
    if to <= held.stop then
        return held.bytes:sub(from - held.start + 1, to - held.start)
    end
    local pieces = {}
    while from < to do
        held = self.runs[run]
        local stop = math.min(to, held.stop)
        table.insert(pieces, held.bytes:sub(from - held.start + 1, stop - held.start))
        from = stop
        run = run + 1
    end
    return table.concat(pieces)
end

-- Cutting. Which frame starts at an offset depends only on the bytes from there on: a frame goes
-- on over later runs of its own direction and origin and ends where another begins.

local CUT = {
    noise = "noise",
    command = "command",
    command_without_end = "command without end", -- no '?' before the direction changed, a
                                                  -- preamble or the length limit
    sensor_packet = "sensor packet",
    reply = "reply",
    reply_without_end = "reply without end",
    answer = "answer", -- '$' '?': the terminal took a frame
    rejection = "rejection",
}

local Cutter = {}
Cutter.__index = Cutter

-- Cuts the first `size` bytes of the journal.
local function new_cutter(journal, size)
    return setmetatable({ journal = journal, size = size, run = 0, run_start = 0, run_end = 0,
                          run_direction = RECEIVED, direction = RECEIVED, run_program = false,
                          program = false, saw_end = false },
                        Cutter)
end

function Cutter:place(run)
    local held = self.journal.runs[run]
    self.run = run
    self.run_start = held.start
    self.run_end = math.min(held.stop, self.size)
    self.run_direction = held.direction
    self.run_program = held.program
    self.run_bytes = held.bytes
end

function Cutter:seek(offset)
    if offset >= self.run_start and offset < self.run_end then
        return
    end
    -- Cutting walks forward run by run; only a new start needs a search.
    local following = self.journal.runs[self.run + 1]
    if self.run_end > self.run_start and offset >= self.run_end and following and
        offset < following.stop then
        self:place(self.run + 1)
    else
        self:place(self.journal:run_at(offset))
    end
end

function Cutter:starts_run(offset)
    self:seek(offset)
    return offset == self.run_start
end

-- The byte at `offset` if it went the same way as the frame's first byte, in the same
-- exchanges, else -1.
function Cutter:byte_at(offset)
    if offset >= self.size then
        self.saw_end = true
        return -1
    end
    if offset < self.run_start or offset >= self.run_end then
        self:seek(offset)
    end
    if self.run_direction ~= self.direction or self.run_program ~= self.program then
        return -1
    end
    return self.run_bytes:byte(offset - self.run_start + 1)
end

-- Reads up to the '?' from frame.text; false when the text ended without one.
function Cutter:take_text(frame, limit)
    local sum = frame.sum
    local offset = frame.text
    while true do
        local byte = self:byte_at(offset)
        if byte == FRAME_END then
            frame.sum = bxor(sum, FRAME_END)
            frame.length = offset - frame.text
            frame.stop = offset + 1
            return true
        end
        if byte < 0 or byte == PREAMBLE or offset - frame.text == limit then
            frame.sum = sum
            frame.length = offset - frame.text
            frame.stop = offset
            return false
        end
        sum = bxor(sum, byte)
        offset = offset + 1
    end
end

function Cutter:take_check(frame, at)
    frame.expected = frame.sum
    local byte = self:byte_at(at)
    if byte == frame.expected then
        frame.check = "good"
    elseif byte < 0 or byte == PREAMBLE or self:starts_run(at) then
        -- A spoiled check byte comes with its frame: a preamble or a later run is what follows.
        frame.check = "missing"
        frame.stop = at
        return
    else
        frame.check = "bad"
    end
    frame.check_byte = byte
    frame.stop = at + 1
end

function Cutter:text_is(frame, text)
    if frame.length ~= #text then
        return false
    end
    return self.journal:bytes(frame.text, frame.text + frame.length) == text
end

function Cutter:command_at(at)
    for offset = at + 1, at + PREAMBLE_LENGTH - 1 do
        if self:byte_at(offset) ~= PREAMBLE then
            return nil
        end
    end
    -- After a longer preamble the frame starts at its last four bytes; the ones before are noise.
    local index = self:byte_at(at + PREAMBLE_LENGTH)
    if index < 0 or index == PREAMBLE or self:byte_at(at + PREAMBLE_LENGTH + 1) ~= index then
        return nil
    end
    local frame = { start = at, index = index, index_at = at + PREAMBLE_LENGTH,
                    text = at + PREAMBLE_LENGTH + 2, sum = 0 }
    if not self:take_text(frame, MAX_COMMAND_LENGTH) then
        frame.cut = CUT.command_without_end
        return frame
    end
    frame.cut = CUT.command
    local after_end = frame.stop
    local check_at = after_end
    if self:text_is(frame, ACKNOWLEDGE_COMMAND) and
        self:byte_at(check_at) == PROBE_SUFFIX:byte(1) and
        self:byte_at(check_at + 1) == PROBE_SUFFIX:byte(2) then
        frame.probe = true
        frame.sum = bxor(frame.sum, PROBE_SUFFIX:byte(1), PROBE_SUFFIX:byte(2))
        check_at = check_at + 2
    end
    self:take_check(frame, check_at)
    -- What terminals send on their own carries one or seven bytes and no check byte; the same
    -- shape with its check byte is a command heard on the line.
    if self.direction == RECEIVED and (frame.length == 1 or frame.length == 7) and
        frame.check ~= "good" then
        frame.cut = CUT.sensor_packet
        frame.probe = false
        frame.check = nil
        frame.check_byte = nil
        frame.stop = after_end
    end
    return frame
end

function Cutter:reply_at(at, index)
    local frame = { start = at, index = index, index_at = at, text = at + 2,
                    sum = bxor(index, REPLY_SEPARATOR) }
    if not self:take_text(frame, MAX_REPLY_LENGTH) then
        frame.cut = CUT.reply_without_end
        return frame
    end
    frame.cut = CUT.reply
    self:take_check(frame, frame.stop)
    return frame
end

function Cutter:frame_at(at)
    local byte = self:byte_at(at)
    if byte == PREAMBLE then
        return self:command_at(at)
    end
    if self.direction == SENT then
        return nil
    end
    if byte == REJECTION then
        return { start = at, stop = at + 1, cut = CUT.rejection }
    end
    if byte == ANSWER_START and self:byte_at(at + 1) == FRAME_END then
        return { start = at, stop = at + 2, cut = CUT.answer }
    end
    if byte >= LOWEST_INDEX and self:byte_at(at + 1) == REPLY_SEPARATOR then
        return self:reply_at(at, byte)
    end
    return nil
end

-- The frame, or the stretch of noise, that starts at `at`.
function Cutter:next(at)
    self:seek(at)
    self.direction = self.run_direction
    self.program = self.run_program
    local run = self.run
    local frame = self:frame_at(at)
    if not frame then
        frame = { start = at, stop = at + 1, cut = CUT.noise }
        while frame.stop - at < NOISE_BYTES_PER_FRAME and self:byte_at(frame.stop) >= 0 and
            not self:frame_at(frame.stop) do
            frame.stop = frame.stop + 1
        end
    end
    frame.run = run
    frame.direction = self.direction
    return frame
end

-- What a frame leaves for the frames after it: the request a reply would answer, by the place of
-- the read's addresses.
local NO_REQUEST = { kind = "none", index = -1 }

local function follow(journal, frame, request)
    if frame.cut ~= CUT.command then
        return request
    end
    local text = journal:bytes(frame.text, frame.text + frame.length)
    if text:sub(1, #READ_COMMAND) == READ_COMMAND then
        return { kind = "read", index = frame.index, text = frame.text + #READ_COMMAND,
                 length = frame.length - #READ_COMMAND }
    elseif text == MEMORY_TEST_COMMAND then
        return { kind = "memory test", index = frame.index }
    end
    return NO_REQUEST
end

-- Naming.

local function named_command(text, probe)
    if probe then
        return "проверка связи", ""
    elseif text == ACKNOWLEDGE_COMMAND then
        return "подтверждение / тест передачи", ""
    elseif text == CANCEL_INDEX_COMMAND then
        return "отмена индекса / заводские установки", ""
    elseif text == MASTER_CARD_COMMAND then
        return "инициализация мастер-карты", ""
    elseif text == MEMORY_TEST_COMMAND then
        return "тест памяти", ""
    end
    local new_index_at = #SET_INDEX_COMMAND + 1
    if #text == new_index_at + 1 and text:sub(1, #SET_INDEX_COMMAND) == SET_INDEX_COMMAND and
        text:byte(new_index_at) == text:byte(new_index_at + 1) then
        return "установка индекса", "новый " .. index_text(text:byte(new_index_at))
    end
    if text:sub(1, #READ_COMMAND) == READ_COMMAND then
        local parameters = text:sub(#READ_COMMAND + 1)
        local addresses = hex_values(parameters)
        if not addresses then
            return "чтение установок", quoted(parameters)
        end
        return offline_addresses(addresses) and "чтение Off-line установок" or "чтение установок",
               spaced_hex_pairs(addresses)
    end
    if text:sub(1, #WRITE_COMMAND) == WRITE_COMMAND then
        local parameters = text:sub(#WRITE_COMMAND + 1)
        local bytes = hex_values(parameters)
        if not bytes or #bytes % 2 ~= 0 then
            return "запись установок", quoted(parameters)
        end
        local addresses, values = {}, {}
        for i = 1, #bytes, 2 do
            table.insert(addresses, bytes:sub(i, i))
            table.insert(values, bytes:sub(i + 1, i + 1))
        end
        addresses, values = table.concat(addresses), table.concat(values)
        return offline_addresses(addresses) and "запись Off-line установок" or "запись установок",
               paired(addresses, values)
    end
    return "неизвестная команда", quoted(text)
end

local function named_reply(journal, frame, data, request)
    local values = hex_values(data)
    local kind, payload = "ответ с данными", values and spaced_hex_pairs(values) or quoted(data)
    if request.index ~= frame.index then
        return kind, payload
    end
    if request.kind == "read" then
        local addresses =
            hex_values(journal:bytes(request.text, request.text + request.length))
        kind = (addresses and offline_addresses(addresses)) and
                   "ответ на чтение Off-line установок" or "ответ на чтение установок"
        if values and addresses then
            payload = paired(addresses, values)
        end
    elseif request.kind == "memory test" then
        kind = "ответ на тест памяти"
        if values == MEMORY_TEST_PASSED then
            payload = payload .. " успешно"
        elseif values == MEMORY_TEST_FAULT then
            payload = payload .. " ошибка памяти"
        end
    end
    return kind, payload
end

local function check_text(frame)
    if frame.check == "good" then
        return "КС " .. hex_pair(frame.check_byte) .. " верна"
    elseif frame.check == "bad" then
        return "КС " .. hex_pair(frame.check_byte) .. " неверна, ожидалась " ..
                   hex_pair(frame.expected)
    end
    return "без КС"
end

-- The frame's kind, payload and row, the row as the frames view writes it after the direction.
local function describe(journal, frame, request)
    local text = ""
    if frame.text then
        text = journal:bytes(frame.text, frame.text + frame.length)
    end
    local kind, payload, check = "", "", nil
    if frame.cut == CUT.noise then
        kind, payload = "помехи", spaced_hex_pairs(journal:bytes(frame.start, frame.stop))
    elseif frame.cut == CUT.answer then
        kind, payload = "принято", "$?"
    elseif frame.cut == CUT.rejection then
        kind, payload = "отказ", "#"
    elseif frame.cut == CUT.sensor_packet then
        kind, payload = "пакет датчика", spaced_hex_pairs(text)
    elseif frame.cut == CUT.command then
        kind, payload = named_command(text, frame.probe)
        check = check_text(frame)
    elseif frame.cut == CUT.command_without_end then
        kind, payload = "неполный кадр", #text > 0 and quoted(text) or ""
    elseif frame.cut == CUT.reply then
        kind, payload = named_reply(journal, frame, text, request)
        check = check_text(frame)
    elseif frame.cut == CUT.reply_without_end then
        kind, payload = "неполный ответ", #text > 0 and quoted(text) or ""
    end
    local parts = {}
    for _, part in ipairs({ frame.index and index_text(frame.index) or "", kind, payload,
                            check or "" }) do
        if part ~= "" then
            table.insert(parts, part)
        end
    end
    return { kind = kind, payload = payload, row = table.concat(parts, "  ") }
end

-- The state of one file, made anew whenever Wireshark reads a file again.

local journal, single_pass, whole

function kalvor.init()
    journal = new_journal()
    -- On the first pass: where the first frame that may still change starts, with the request
    -- before it, and the frames shown so far that may still change, by their start.
    single_pass = { place = { offset = 0, request = NO_REQUEST }, shown = {} }
    -- Once every packet is known: for each run, where the first frame that starts in it starts,
    -- and the run of a frame that comes into it from before.
    whole = nil
end

local function cut_whole()
    whole = { first = {}, continues_from = {}, size = journal.size }
    local cutter = new_cutter(journal, journal.size)
    local place = { offset = 0, request = NO_REQUEST }
    while place.offset < journal.size do
        local frame = cutter:next(place.offset)
        if not whole.first[frame.run] then
            whole.first[frame.run] = place
        end
        for run = frame.run + 1, journal:run_at(frame.stop - 1) do
            whole.continues_from[run] = frame.run
        end
        place = { offset = frame.stop, request = follow(journal, frame, place.request) }
    end
end

-- The frames that start before `stop`, cut from `place`.
local function frames_from(place, stop)
    local cutter = new_cutter(journal, journal.size)
    local frames = {}
    local request = place.request
    local offset = place.offset
    while offset < stop do
        local frame = cutter:next(offset)
        frame.named = describe(journal, frame, request)
        request = follow(journal, frame, request)
        offset = frame.stop
        table.insert(frames, frame)
    end
    return frames
end

-- Single pass: cuts from the first frame that could still change up to the end so far. Returns
-- the frames to show with this packet: the new ones and those whose cut changed.
local function frames_so_far()
    local cutter = new_cutter(journal, journal.size)
    local place = single_pass.place
    local settled = true
    local frames = {}
    local unsettled = {}
    while place.offset < journal.size do
        cutter.saw_end = false
        local frame = cutter:next(place.offset)
        frame.named = describe(journal, frame, place.request)
        place = { offset = frame.stop, request = follow(journal, frame, place.request) }
        -- A frame cut looking past the end makes every frame after it unsettled too.
        settled = settled and not cutter.saw_end
        local signature = frame.stop .. "\0" .. frame.named.row
        if single_pass.shown[frame.start] ~= signature then
            table.insert(frames, frame)
        end
        if settled then
            single_pass.place = place
        else
            unsettled[frame.start] = signature
        end
    end
    single_pass.shown = unsettled
    return frames
end

-- Showing.

local function add_frame(tree, tvb, frame, run)
    local held = journal.runs[run]
    local frame_tvb, base = tvb, held.start
    if frame.start < held.start or frame.stop > held.stop then
        frame_tvb = ByteArray.new(journal:bytes(frame.start, frame.stop), true):tvb("Кадр")
        base = frame.start
    end
    local function range(from, to)
        return frame_tvb:range(from - base, to - from)
    end
    local named = frame.named
    local arrow = frame.direction == SENT and "→" or "←"
    local item = tree:add(fields.row, range(frame.start, frame.stop), named.row,
                          arrow .. "  " .. named.row)
    item:add(fields.direction, frame.direction)
    item:add(fields.first_packet, journal.runs[frame.run].packet)
    item:add(fields.program, journal.runs[frame.run].program)
    if frame.index then
        item:add(fields.index, range(frame.index_at, frame.index_at + 1))
    end
    item:add(fields.kind, named.kind)
    if named.payload ~= "" then
        if frame.text then
            item:add(fields.payload, range(frame.text, frame.text + frame.length), named.payload)
        else
            item:add(fields.payload, range(frame.start, frame.stop), named.payload)
        end
    end
    if frame.cut == CUT.command or frame.cut == CUT.reply then
        item:add(fields.check, frame.check)
        if frame.check_byte then
            item:add(fields.check_byte, range(frame.stop - 1, frame.stop))
        end
        if frame.check == "bad" then
            item:add(fields.check_expected, frame.expected)
        end
    else
        item:add(fields.check, "none")
    end
    return named.row
end

function kalvor.dissector(tvb, pinfo, tree)
    pinfo.cols.protocol = "Kalvor"
    local frames
    local run = journal.by_packet[pinfo.number]
    if not pinfo.visited then
        if not run then
            -- The link type the packet was handed on by.
            journal:append(pinfo.number, pinfo.p2p_dir == P2P_DIR_SENT and SENT or RECEIVED,
                           pinfo.match_uint == wtap.USER1, tvb:raw())
            run = #journal.runs
        end
        frames = frames_so_far()
    elseif run then
        if not whole or whole.size ~= journal.size then
            cut_whole()
        end
        local place = whole.first[run]
        frames = place and frames_from(place, journal.runs[run].stop) or {}
    else
        return 0
    end

    local subtree = tree:add(kalvor, tvb())
    if whole and whole.continues_from[run] then
        subtree:add(fields.continues_from, journal.runs[whole.continues_from[run]].packet)
    end
    local rows = {}
    for _, frame in ipairs(frames) do
        table.insert(rows, add_frame(subtree, tvb, frame, run))
    end
    local direction = journal.runs[run].direction
    pinfo.cols.info = (direction == SENT and "→  " or "←  ") .. table.concat(rows, " | ")
    return tvb:len()
end

DissectorTable.get("wtap_encap"):add(wtap.USER0, kalvor)
DissectorTable.get("wtap_encap"):add(wtap.USER1, kalvor)
