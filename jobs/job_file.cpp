// Reading and writing a job's text.
#include "jobs/job_file.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "files/file_formats.h"
#include "files/format_words.h"
#include "files/transfer_state.h"

namespace {
// Strips "\r" as well as blanks and tabs, so a file with CRLF line ends reads like one with plain
// line feeds.
std::string Trim(const std::string &s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The line without a comment: one that begins the line, or a ';' after a blank or a tab (as
// "Mode=all   ; all, odd or even"). A ';' inside double quotes, or one straight after other text
// ("a;b"), is part of the value.
std::string WithoutComment(const std::string &line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can be.
std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts an optional 0x prefix and leaves `value` untouched on failure, so a caller's default
// survives bad input. A bare "0x" keeps its prefix and then fails on the "x".
bool ParseHex(std::string text, uint64_t limit, uint64_t &value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    // Sixteen digits fill 64 bits exactly, so the loop below cannot overflow before the limit is
    // tested.
    if (text.empty() || text.size() > 16)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        // For "1F" v goes from 1 to 1 * 16 + 15 = 31.
        v = v * 16 +
            static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    if (v > limit)
        return false;
    value = v;
    return true;
}

// Takes digits only, with no sign or blanks, and leaves `value` untouched on failure.
bool ParseDecimal(const std::string &text, uint64_t &value) {
    // The largest 19-digit number is below 2^64, so v cannot wrap; a longer text is refused even
    // if its extra digits are leading zeros.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    value = v;
    return true;
}

// Leaves `value` as it was for any other word, so Reader::Flag keeps the step's default when it
// reports the error.
bool ParseYesNo(const std::string &text, bool &value) {
    std::string t = Lower(text);
    if (t == "yes" || t == "true" || t == "1" || t == "on") {
        value = true;
        return true;
    }
    if (t == "no" || t == "false" || t == "0" || t == "off") {
        value = false;
        return true;
    }
    return false;
}

// Every section and its keys, as the writer writes them.
const struct {
    const char *section;
    // ReadJobText refuses a key that is not listed here, so a new key needs an entry in this table
    // as well as code that reads and writes it.
    std::vector<const char *> keys;
} Layout[] = {
    {"Job", {"Name"}},
    {"Programmer", {"Model"}},
    {"Device", {"Maker", "Name", "ByteOrder"}},
    {"Range", {"DeviceStart", "DeviceEnd", "BufferStart", "Mode"}},
    {"Data", {"File", "Format", "Offset", "CRC32", "SHA256", "Sum16"}},
    {"Steps",
     {"Erase", "BlankCheck", "Write", "Verify", "CheckBeforeWrite", "ListDifferences", "ReadBack"}},
    {"Serial", {"Address", "Length", "Encoding", "Prefix", "First", "Step"}},
    {"Log", {"Where", "Identity"}},
};

// Keeps the line beside the value because values are interpreted only after the whole text has
// been split, when the position would otherwise be lost.
struct Entry {
    std::string value;
    int line = 0;
};
// "section.key" in lower case.
using Entries = std::map<std::string, Entry>;

// Typed access to the collected entries for ReadEntries and ReadSerial. Faults are appended to the
// JobRead and reading goes on, so one pass can report several of them. It holds references only,
// so the entries, the result and the file name must outlive it.
class Reader {
public:
    Reader(const Entries &entries, JobRead &out, const std::string &file)
        : entries_(entries), out_(out), file_(file) {}

    const Entry *Find(const char *section, const char *key) const {
        auto it = entries_.find(Lower(std::string(section) + "." + key));
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool Has(const char *section) const {
        std::string prefix = Lower(std::string(section) + ".");
        // The map is sorted, so the first key not less than "serial." is a key of that section if
        // there is one. A heading with no accepted keys under it therefore counts as absent.
        auto it = entries_.lower_bound(prefix);
        return it != entries_.end() && it->first.rfind(prefix, 0) == 0;
    }
    void Error(int line, const std::string &text) { out_.errors.push_back({file_, line, text}); }
    // The value of a key that must be there; nullptr (and an error) when it is not.
    const Entry *Need(const char *section, const char *key) {
        const Entry *e = Find(section, key);
        // An empty value counts as missing too, but is reported on its own line; a key that is not
        // there has no line and gets 0.
        if (e == nullptr || e->value.empty()) {
            Error(e == nullptr ? 0 : e->line,
                  std::string("[") + section + "] " + key + "= is missing");
            return nullptr;
        }
        return e;
    }
    void Bad(const Entry &e, const char *key, const std::string &what) {
        Error(e.line, std::string(key) + "=" + e.value + " is not " + what);
    }
    // An absent key is no error and leaves `to` at its default. The limit must fit T, because the
    // cast narrows the value after the check.
    template <typename T> void Hex(const char *section, const char *key, T &to, uint64_t limit) {
        if (const Entry *e = Find(section, key)) {
            uint64_t v = 0;
            if (ParseHex(e->value, limit, v))
                to = static_cast<T>(v);
            else
                Bad(*e, key, "a hexadecimal address");
        }
    }
    void Flag(const char *section, const char *key, bool &to) {
        if (const Entry *e = Find(section, key))
            if (!ParseYesNo(e->value, to))
                Bad(*e, key, "yes or no");
    }

private:
    const Entries &entries_;
    JobRead &out_;
    const std::string &file_;
};

// Writes no prefix and no padding, so 0 becomes "0"; ParseHex reads either form back.
std::string HexWord(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
    return text;
}

void ReadSerial(Reader &r, JobRead &out) {
    SerialRule rule;
    const Entry *address = r.Need("Serial", "Address");
    if (address == nullptr)
        return;
    out.lines.serialAddress = address->line;
    uint64_t v = 0;
    if (ParseHex(address->value, 0x7FFFFF, v))
        rule.address = static_cast<uint32_t>(v);
    else
        r.Bad(*address, "Address", "an image address (0 to 7FFFFF)");
    if (const Entry *e = r.Find("Serial", "Length")) {
        // The range is tested on the 64-bit value before the cast, so a huge number cannot wrap
        // into a valid length.
        if (ParseDecimal(e->value, v) && v >= 1 && v <= SerialLengthLimit)
            rule.length = static_cast<uint32_t>(v);
        else
            r.Bad(*e, "Length", "a length of 1 to " + std::to_string(SerialLengthLimit) + " bytes");
    }
    if (const Entry *e = r.Find("Serial", "Encoding"))
        if (!SerialEncodingFromName(Lower(e->value), rule.encoding))
            r.Bad(*e, "Encoding", "binary-le, binary-be, bcd, decimal or hex");
    if (const Entry *e = r.Find("Serial", "Prefix")) {
        std::string p = e->value;
        // Quotes let a prefix keep blanks at its ends, which Trim would otherwise remove. Just one
        // pair is taken off, and the size test stops a lone quote from serving as both ends.
        if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
            p = p.substr(1, p.size() - 2);
        rule.prefix = p;
    }
    if (const Entry *e = r.Find("Serial", "First"))
        if (!ParseDecimal(e->value, rule.first))
            r.Bad(*e, "First", "a decimal number");
    if (const Entry *e = r.Find("Serial", "Step"))
        if (!ParseDecimal(e->value, rule.step))
            r.Bad(*e, "Step", "a decimal number");
    std::string error;
    // Checks the fields against each other once all are read. A fault here belongs to no single
    // key, so it is reported at the Address line.
    if (!CheckSerialRule(rule, error))
        r.Error(address->line, error);
    // The rule is stored even when errors were found, so a filled job.serial does not mean a valid
    // one; read.errors decides.
    out.job.serial = rule;
}

void ReadEntries(Reader &r, JobRead &out) {
    ProductionJob &job = out.job;
    if (const Entry *e = r.Need("Job", "Name"))
        job.name = e->value;
    if (const Entry *e = r.Need("Programmer", "Model")) {
        out.lines.model = e->line;
        if (e->value == "11" || e->value == "22" || e->value == "33")
            job.model = std::stoi(e->value);
        else
            r.Bad(*e, "Model", "11, 22 or 33");
    }
    if (const Entry *e = r.Find("Device", "Maker"))
        job.maker = e->value;
    if (const Entry *e = r.Need("Device", "Name")) {
        job.device = e->value;
        out.lines.device = e->line;
    }
    if (const Entry *e = r.Find("Device", "ByteOrder")) {
        out.lines.byteOrder = e->line;
        int order = ByteOrderFromName(e->value);
        if (order < 0)
            r.Bad(*e, "ByteOrder", "evenlow or evenhigh");
        else
            job.byteOrder = static_cast<uint8_t>(order);
    }
    if (const Entry *e = r.Find("Range", "DeviceStart"))
        out.lines.range = e->line;
    r.Hex("Range", "DeviceStart", job.deviceStart, 0xFFFFFFFF);
    if (const Entry *e = r.Need("Range", "DeviceEnd")) {
        out.lines.deviceEnd = e->line;
        if (out.lines.range == 0)
            out.lines.range = e->line;
    }
    r.Hex("Range", "DeviceEnd", job.deviceEnd, 0xFFFFFFFF);
    r.Hex("Range", "BufferStart", job.bufferStart, 0xFFFFFFFF);
    if (const Entry *e = r.Find("Range", "Mode")) {
        job.rangeMode = RangeModeFromName(Lower(e->value));
        if (job.rangeMode < 0) {
            r.Bad(*e, "Mode", "all, odd or even");
            job.rangeMode = 0;
        }
    }
    if (const Entry *e = r.Need("Data", "File")) {
        job.dataFile = e->value;
        out.lines.dataFile = e->line;
    }
    if (const Entry *e = r.Find("Data", "Format")) {
        job.format = Lower(e->value) == "guess" ? 0 : FormatFromName(e->value);
        if (job.format == 0 && Lower(e->value) != "guess")
            r.Bad(*e, "Format", FormatNamesText("guess"));
    }
    r.Hex("Data", "Offset", job.offset, 0xFFFFFFFF);
    uint64_t v = 0;
    if (const Entry *e = r.Find("Data", "CRC32")) {
        if (e->value.size() == 8 && ParseHex(e->value, 0xFFFFFFFF, v))
            job.crc32 = static_cast<uint32_t>(v);
        else
            r.Bad(*e, "CRC32", "eight hexadecimal digits");
    }
    if (const Entry *e = r.Find("Data", "SHA256")) {
        bool ok = e->value.size() == 64;
        for (char c : e->value)
            ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        if (ok)
            job.sha256 = Lower(e->value);
        else
            r.Bad(*e, "SHA256", "64 hexadecimal digits");
    }
    if (const Entry *e = r.Find("Data", "Sum16")) {
        if (e->value.size() == 4 && ParseHex(e->value, 0xFFFF, v))
            job.sum16 = static_cast<uint16_t>(v);
        else
            r.Bad(*e, "Sum16", "four hexadecimal digits");
    }
    if (r.Find("Data", "CRC32") == nullptr && r.Find("Data", "SHA256") == nullptr)
        r.Error(out.lines.dataFile, "[Data] expects no checksum: give CRC32= or SHA256=");
    r.Flag("Steps", "Erase", job.steps.erase);
    r.Flag("Steps", "BlankCheck", job.steps.blankCheck);
    if (const Entry *e = r.Find("Steps", "Write")) {
        std::string w = Lower(e->value);
        if (w == "program")
            job.steps.write = JobWrite::Program;
        else if (w == "write")
            job.steps.write = JobWrite::Write;
        else if (w == "no" || w == "none")
            job.steps.write = JobWrite::None;
        else
            r.Bad(*e, "Write", "program, write or no");
    }
    r.Flag("Steps", "Verify", job.steps.verify);
    r.Flag("Steps", "CheckBeforeWrite", job.steps.checkBeforeWrite);
    r.Flag("Steps", "ListDifferences", job.steps.listDifferences);
    r.Flag("Steps", "ReadBack", job.steps.readBack);
    if (!job.steps.erase && !job.steps.blankCheck && job.steps.write == JobWrite::None &&
        !job.steps.verify)
        r.Error(0, "[Steps] leaves nothing to do to a chip");
    if (r.Has("Serial"))
        ReadSerial(r, out);
    if (const Entry *e = r.Find("Log", "Where"))
        job.log = e->value;
    if (const Entry *e = r.Find("Log", "Identity")) {
        job.logId = Lower(e->value);
        if (job.logId.size() != 32 ||
            job.logId.find_first_not_of("0123456789abcdef") != std::string::npos)
            r.Bad(*e, "Identity", "a log's identity (32 hexadecimal digits)");
    }
}
} // namespace

std::string JobErrorText(const JobError &error) {
    // Built up step by step: mingw-w64's GCC 12 sees a false overlap (-Wrestrict) in the one
    // expression.
    std::string text = error.file;
    if (error.line > 0) {
        text += ':';
        text += std::to_string(error.line);
    }
    text += ": ";
    text += error.text;
    return text;
}

// Any number other than 1 or 2 reads as "all".
const char *RangeModeName(int mode) {
    return mode == 1 ? "odd" : mode == 2 ? "even" : "all";
}

// Matches lower case only, so the caller lowers the word first, as ReadEntries does;
// ByteOrderFromName below does that itself.
int RangeModeFromName(const std::string &name) {
    if (name == "all")
        return 0;
    if (name == "odd")
        return 1;
    if (name == "even")
        return 2;
    return -1;
}

const char *ByteOrderName(uint8_t order) {
    return order == 1 ? "evenhigh" : "evenlow";
}

int ByteOrderFromName(const std::string &name) {
    const std::string n = Lower(name);
    if (n == "evenlow")
        return 0;
    if (n == "evenhigh")
        return 1;
    return -1;
}

const char *JobFormatName(int format) {
    if (format == 0)
        return "guess";
    // A value that names no format is written as such, and refused when read back, rather
    // than turned into a guess.
    const FileFormatEntry *entry = FindFileFormat(format);
    return entry != nullptr ? entry->name : "unknown";
}

JobRead ReadJobText(const std::string &text, const std::string &fileName) {
    JobRead out;
    Entries entries;
    std::string section;
    int sectionKnown = -1;
    std::map<std::string, int> sectionLines; // each section's heading, by its lower-case name
    int lineNo = 0;
    // An editor's UTF-8 byte order mark is no part of the first line.
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(WithoutComment(text.substr(pos, end - pos)));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                out.errors.push_back({fileName, lineNo, "'" + line + "' is no section heading"});
                sectionKnown = -1;
                continue;
            }
            section = Trim(line.substr(1, line.size() - 2));
            sectionKnown = -1;
            // A second [Data] or [Serial] would be merged into the first without a word, and
            // which of two files or rules the job means is anyone's guess.
            auto [first, isNew] = sectionLines.emplace(Lower(section), lineNo);
            if (!isNew) {
                out.errors.push_back({fileName, lineNo,
                                      "[" + section + "] is given twice (first on line " +
                                          std::to_string(first->second) + ")"});
                section = "";
                sectionKnown = -2;
                continue;
            }
            for (int i = 0; i < static_cast<int>(std::size(Layout)); ++i)
                if (Lower(section) == Lower(Layout[i].section))
                    sectionKnown = i;
            if (sectionKnown < 0)
                out.errors.push_back({fileName, lineNo, "unknown section [" + section + "]"});
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            out.errors.push_back({fileName, lineNo, "'" + line + "' is no Key=Value line"});
            continue;
        }
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (sectionKnown == -2)
            continue; // under a repeated heading, named already
        if (section.empty()) {
            out.errors.push_back({fileName, lineNo, key + "= stands before any section"});
            continue;
        }
        if (sectionKnown < 0)
            continue; // its section has been named as unknown already
        bool known = false;
        for (const char *k : Layout[sectionKnown].keys)
            known = known || Lower(key) == Lower(k);
        if (!known) {
            out.errors.push_back(
                {fileName, lineNo, "unknown key " + key + "= in [" + section + "]"});
            continue;
        }
        std::string id = Lower(section + "." + key);
        if (entries.count(id) != 0) {
            out.errors.push_back({fileName, lineNo,
                                  key + "= is given twice in [" + section + "] (first on line " +
                                      std::to_string(entries[id].line) + ")"});
            continue;
        }
        entries[id] = {value, lineNo};
    }
    Reader reader(entries, out, fileName);
    ReadEntries(reader, out);
    return out;
}

std::string WriteJobText(const ProductionJob &job) {
    const ProductionJob &j = job;
    auto yesNo = [](bool b) { return b ? "yes" : "no"; };
    std::string t = "; Quorvel production job: what goes into every chip of the batch.\n";
    t += "[Job]\nName=" + j.name + "\n\n";
    t += "[Programmer]\nModel=" + std::to_string(j.model) + "\n\n";
    t += "[Device]\n";
    if (!j.maker.empty())
        t += "Maker=" + j.maker + "\n";
    t += "Name=" + j.device + "\n";
    if (j.byteOrder)
        t += std::string("ByteOrder=") + ByteOrderName(*j.byteOrder) + "\n";
    t += "\n";
    t += "[Range]\nDeviceStart=" + HexWord(j.deviceStart) + "\nDeviceEnd=" + HexWord(j.deviceEnd) +
         "\nBufferStart=" + HexWord(j.bufferStart) + "\nMode=" + RangeModeName(j.rangeMode) +
         "\n\n";
    t += "[Data]\nFile=" + j.dataFile + "\nFormat=" + JobFormatName(j.format) +
         "\nOffset=" + HexWord(j.offset) + "\n";
    char text[16];
    if (j.crc32) {
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(*j.crc32));
        t += std::string("CRC32=") + text + "\n";
    }
    if (j.sha256)
        t += "SHA256=" + *j.sha256 + "\n";
    if (j.sum16) {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(*j.sum16));
        t += std::string("Sum16=") + text + "\n";
    }
    const JobSteps &s = j.steps;
    t += "\n[Steps]\nErase=" + std::string(yesNo(s.erase)) + "\nBlankCheck=" + yesNo(s.blankCheck) +
         "\nWrite=" +
         (s.write == JobWrite::Program ? "program"
          : s.write == JobWrite::Write ? "write"
                                       : "no") +
         "\nVerify=" + yesNo(s.verify) + "\nCheckBeforeWrite=" + yesNo(s.checkBeforeWrite) +
         "\nListDifferences=" + yesNo(s.listDifferences) + "\nReadBack=" + yesNo(s.readBack) + "\n";
    if (j.serial) {
        const SerialRule &r = *j.serial;
        t += "\n[Serial]\nAddress=" + HexWord(r.address) + "\nLength=" + std::to_string(r.length) +
             "\nEncoding=" + SerialEncodingName(r.encoding) + "\n";
        if (!r.prefix.empty())
            t += "Prefix=\"" + r.prefix + "\"\n";
        t += "First=" + std::to_string(r.first) + "\nStep=" + std::to_string(r.step) + "\n";
    }
    if (!j.log.empty() || !j.logId.empty())
        t += "\n[Log]\n";
    if (!j.log.empty())
        t += "Where=" + j.log + "\n";
    if (!j.logId.empty())
        t += "Identity=" + j.logId + "\n";
    return t;
}
