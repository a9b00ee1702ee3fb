// The commands of ovantis-proto and their argument handling.
#include "tools/proto/ProtoCommands.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "engine/base/Ref.h"
#include "engine/commandline/CommandLine.h"
#include "game/net/Base64Encoder.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"
#include "tools/proto/PacketPrinter.h"

namespace {

// Puts a command line on the game's cipher, Base64 and answer-reading code. runProto parses the
// arguments into Options, answers a help request, and otherwise calls run, which reads the input
// and returns the whole result as a string. Helpers reject bad input by throwing Failure, which
// runProto catches and turns into one error line and this status. Since the result is written only
// after run has returned, a rejected command leaves standard output empty. The streams and the
// environment lookup are parameters, so a caller can supply its own.
constexpr int kBadInput = 2;

// A failure that ends the command with one line on standard error and the status 2.
struct Failure {
    std::string message;
};

const char* const kGeneralHelp =
    R"(usage: ovantis-proto [--key KEY] [--chain CHAIN] COMMAND [OPTIONS] [--] [INPUT]

The game's payload cipher, request envelope and answer reader.

Commands:
  encrypt TEXT         the payload cipher of TEXT, as upper-case hex
  decrypt HEX          the plain text of a payload cipher text
  envelope PAYLOAD     the query value a request carries: spaces removed, Base64, cipher
  open VALUE-OR-URL    the payload of an enveloped value, a whole request URL or a POST body,
                       then its "::" fields one per line
  packet [FILE]        what the game reads from a server answer, as indented JSON
  base64 [-d] TEXT     Base64 of TEXT, or with -d / --decode the bytes of a Base64 text
  urlencode TEXT       TEXT as the game form-encodes it

An INPUT of "-" (and a missing FILE for packet) reads standard input; one final line break
of standard input is dropped, except for packet. "--" ends the options. The result alone goes
to standard output; bad input gives a one-line error on standard error and the exit status 2.

Cipher settings (16 bytes each; the defaults are the game's built-in settings):
  --key KEY            the cipher key; or the environment variable OVANTIS_CIPHER_KEY
  --chain CHAIN        the initial chain block; or OVANTIS_CIPHER_CHAIN
Prefer the environment for a real key: command lines are visible to other users.

"ovantis-proto COMMAND --help" describes one command.
)";

// Looked up by command name when help is asked for, with kGeneralHelp as the fallback. A new
// command needs an entry here, a line in kGeneralHelp and a branch in run.
const std::map<std::string, std::string> kCommandHelp = {
    {"encrypt", R"(usage: ovantis-proto encrypt [--] TEXT|-
Zero-pads TEXT to whole 16-byte blocks, enciphers it with AES-128 in CBC mode from the initial
chain block and prints the cipher text as upper-case hex (32 digits per block). TEXT may not
hold a zero byte. Uses --key / --chain (see ovantis-proto --help).
)"},
    {"decrypt", R"(usage: ovantis-proto decrypt [--] HEX|-
Deciphers HEX (upper-case hex digits, a multiple of 32 of them) and prints the plain text
without its zero padding. Uses --key / --chain (see ovantis-proto --help).
)"},
    {"envelope", R"(usage: ovantis-proto envelope [--] PAYLOAD|-
Prints the query value a request carries for PAYLOAD (fields joined by "::"): every space is
removed, the text is Base64-encoded and then enciphered as by "encrypt".
)"},
    {"open", R"(usage: ovantis-proto open [--] VALUE-OR-URL|-
The reverse of "envelope". Takes an enveloped hex value, a whole request URL or a form body
such as "tokenInfo=...", finds the enveloped value (the query keys of the game's requests, or
else the first value that is cipher text), and prints the payload on the first line and then
each of its "::" fields on a line of its own.
)"},
    {"packet", R"(usage: ovantis-proto packet [--] [FILE|-]
Reads a server answer from FILE (standard input when it is missing or "-") and prints what the
game reads from it: one JSON object with every member under the key it is read from, records
that are absent as null. A body that is not JSON is bad input.
)"},
    {"base64", R"(usage: ovantis-proto base64 [-d|--decode] [--] TEXT|-
Prints the Base64 encoding of TEXT (which may not hold a zero byte), or with --decode the bytes
of the Base64 text TEXT (only the Base64 alphabet, "=" and white space are allowed).
)"},
    {"urlencode", R"(usage: ovantis-proto urlencode [--] TEXT|-
Prints TEXT form-encoded as the game does it: letters, digits and !'()*-._~ stay, a space
becomes "+", every other byte "%xx" with lower-case hex digits.
)"},
};

// The query keys that carry an enveloped value in the game's requests.
const char* const kEnvelopeKeys[] = {"loginInfo",      "playInfo",     "finishInfo",  "resetInfo",
                                     "collectionInfo", "buyItemsInfo", "buyKeysInfo", "user_id",
                                     "globalInfo",     "user_info",    "tokenInfo",   "receipt",
                                     "device"};

struct Options {
    std::string command;
    // The parser accepts any number of inputs; each command checks the count for itself, because
    // packet may have none.
    std::vector<std::string> inputs;
    bool help = false;
    bool decode = false;
    // Optional, so that a setting not given differs from one given empty: "--key=" stores an empty
    // string, which overrides the environment and then fails the length check.
    std::optional<std::string> key, chain;
};

Options parse(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> words;
    const std::vector<engine::CommandOption> table = {
        engine::flagOption("--help", [&] { o.help = true; }).alsoAs("-h"),
        engine::flagOption("--decode", [&] { o.decode = true; }).alsoAs("-d"),
        engine::valueOption("--key", "a value",
                            [&](const std::string& v) {
                                o.key = v;
                                return true;
                            }),
        engine::valueOption("--chain", "a value",
                            [&](const std::string& v) {
                                o.chain = v;
                                return true;
                            }),
    };
    engine::CommandWords commandWords;
    commandWords.words = &words;
    commandWords.dashDashEndsOptions = true;
    std::string error = engine::readCommandLine(args, table, commandWords);
    if (!error.empty()) throw Failure{error + " (see ovantis-proto --help)"};
    if (!words.empty()) {
        o.command = words.front();
        o.inputs.assign(words.begin() + 1, words.end());
    }
    return o;
}

std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removes at most one line break, in either style: "abc\r\n" becomes "abc", while "abc\n\n" keeps
// one "\n". The "\n" has to go first, since it hides the "\r" before it.
std::string dropFinalLineBreak(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// The one input of a command: its argument, or standard input for "-".
std::string input(const Options& o, std::istream& in) {
    // Tested before standard input is touched, so a wrong number of inputs fails without waiting
    // for data.
    if (o.inputs.size() != 1)
        throw Failure{o.command + " takes one input (see ovantis-proto " + o.command + " --help)"};
    return o.inputs[0] == "-" ? dropFinalLineBreak(readAll(in)) : o.inputs[0];
}

// The cipher pads with zero bytes, so a zero at the end of the text could not be told from padding
// after decryption.
void refuseZeroBytes(const std::string& text) {
    if (text.find('\0') != std::string::npos) throw Failure{"the input holds a zero byte"};
}

// A block of 16 bytes is 32 hex digits. This test only answers yes or no, so envelopedValue can
// try one field after another; decryptChecked applies the same conditions but says which one
// failed.
bool isCipherHex(const std::string& text) {
    return !text.empty() && text.size() % 32 == 0 &&
           text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

std::string decryptChecked(const std::string& hex, const CipherSettings& settings) {
    if (hex.empty()) throw Failure{"the cipher text is empty"};
    if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        throw Failure{"the cipher text is not upper-case hexadecimal"};
    if (hex.size() % 32 != 0) throw Failure{"the cipher text is not whole 32-digit blocks"};
    return EncryptUtil::Decrypt(hex, settings);
}

std::string base64Decoded(const std::string& text) {
    for (char c : text) {
        // Plain char may be signed, and a byte above 127 would then give a negative index into the
        // table.
        auto byte = static_cast<unsigned char>(c);
        if (Base64Encoder::DecodeMimeBase64[byte] < 0 && c != '=' && c != ' ' && c != '\t' &&
            c != '\r' && c != '\n')
            throw Failure{"the text is not Base64"};
    }
    // Four characters give three bytes, and the extra 3 covers the remainder that the division
    // drops: 10 characters reserve 2 * 3 + 3 = 9 bytes. White space and "=" only make the real
    // result shorter.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t n = Base64Encoder::base64_decode(
        text.c_str(), reinterpret_cast<unsigned char*>(out.data()), out.size());
    // Cuts the buffer to the number of bytes the decoder reported, dropping the unused zeros.
    out.resize(n);
    return out;
}

// Returns -1 for anything that is not a hex digit, which lets formDecoded test and convert with
// the same function.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "a%20b+c" becomes "a b c", and "%41" gives 4 * 16 + 1 = 65, the letter A.
// A "%" without two hex digits after it, as in "50%", is copied unchanged.
std::string formDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Skips the two digits; the loop's own increment skips the "%".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The enveloped value of a hex value, a request URL or a form body.
std::string envelopedValue(const std::string& text) {
    // A bare cipher text is returned at once. It contains no "=", so the search below would reject
    // it.
    if (isCipherHex(text)) return text;
    std::string query = text;
    // Keeps what follows the first "?" and then drops any fragment. A form body has no "?" and
    // stays whole.
    if (size_t mark = query.find('?'); mark != std::string::npos) query = query.substr(mark + 1);
    if (size_t hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    if (query.find('=') == std::string::npos)
        throw Failure{"no enveloped value: give a cipher text, a request URL or a form body"};
    // A vector rather than a map, so that repeated names are kept and the fallback search sees the
    // fields in their order in the query.
    std::vector<std::pair<std::string, std::string>> fields;
    std::istringstream parts(query);
    for (std::string part; std::getline(parts, part, '&');) {
        size_t eq = part.find('=');
        if (eq == std::string::npos) continue;
        // The part is split before it is decoded, so an encoded "&" or "=" inside a value does not
        // divide it.
        fields.emplace_back(formDecoded(part.substr(0, eq)), formDecoded(part.substr(eq + 1)));
    }
    // The order of kEnvelopeKeys decides here, not the order in the query. The name alone is not
    // enough: a known key with a plain value is passed over.
    for (const char* key : kEnvelopeKeys)
        for (const auto& [name, value] : fields)
            if (name == key && isCipherHex(value)) return value;
    for (const auto& [name, value] : fields)
        if (isCipherHex(value)) return value;
    throw Failure{"no enveloped value in the URL"};
}

// Returns one field more than there are separators, empty ones included: "a::b::" gives "a", "b"
// and "". An empty payload gives a single empty field.
std::vector<std::string> payloadFields(const std::string& payload) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = payload.find("::", start)) != std::string::npos; start = at + 2)
        fields.push_back(payload.substr(start, at - start));
    fields.push_back(payload.substr(start));
    return fields;
}

CipherSettings settingsFor(const Options& o,
                           const std::function<const char*(const char*)>& getEnv) {
    // Starts from the built-in defaults; the environment replaces them, and an option on the
    // command line replaces both. The length checks come last, so they apply to whichever source
    // won.
    CipherSettings settings;
    if (const char* key = getEnv("OVANTIS_CIPHER_KEY")) settings.key = key;
    if (const char* chain = getEnv("OVANTIS_CIPHER_CHAIN")) settings.chain = chain;
    if (o.key) settings.key = *o.key;
    if (o.chain) settings.chain = *o.chain;
    if (settings.key.size() != CipherSettings::kLength)
        throw Failure{"the cipher key must be 16 bytes"};
    if (settings.chain.size() != CipherSettings::kLength)
        throw Failure{"the chain block must be 16 bytes"};
    return settings;
}

std::string run(const Options& o, std::istream& in,
                const std::function<const char*(const char*)>& getEnv) {
    const std::string& c = o.command;
    if (c == "encrypt" || c == "decrypt" || c == "envelope" || c == "open") {
        // Done before the input is read, so a wrong key length is reported without waiting on
        // standard input.
        CipherSettings settings = settingsFor(o, getEnv);
        std::string text = input(o, in);
        if (c == "decrypt") return decryptChecked(text, settings);
        if (c == "open") {
            // Undoes the steps of envelope in reverse order: find the value, decipher it, then
            // decode the Base64.
            std::string base64 = decryptChecked(envelopedValue(text), settings);
            if (base64.empty()) throw Failure{"the value holds no payload"};
            std::string payload = base64Decoded(base64);
            std::string lines = payload;
            // The payload "7::x" prints as three lines: "7::x", "7" and "x".
            for (const std::string& field : payloadFields(payload)) lines += "\n" + field;
            return lines;
        }
        // Only encrypt and envelope get this far, as the other two commands have returned.
        refuseZeroBytes(text);
        if (c == "encrypt") return EncryptUtil::Encrypt(text, settings);
        // Must come before the encoding, since Base64 text has no spaces left to remove. Only the
        // space character goes; tabs and line breaks stay in the payload.
        std::erase(text, ' ');
        return EncryptUtil::Encrypt(EncryptUtil::base64_encode(text), settings);
    }
    if (c == "packet") {
        // Unlike the other commands, packet also accepts no input at all, so it does not use
        // input(). Its body is read without dropping a final line break.
        if (o.inputs.size() > 1) throw Failure{"packet takes at most one file"};
        std::string body;
        if (o.inputs.empty() || o.inputs[0] == "-") {
            body = readAll(in);
        } else {
            std::ifstream file(o.inputs[0], std::ios::binary);
            if (!file) throw Failure{"cannot read " + o.inputs[0]};
            body = readAll(file);
        }
        ResponsePacket* packet = ResponsePacket::create(body);
        if (!packet) throw Failure{"the answer is not JSON"};
        std::string printed = printPacket(*packet);
        // printPacket has already returned a string of its own, and the packet is not used after
        // this point. Keep the clearing after the printing.
        engine::AutoreleasePool::current().clear();
        return printed;
    }
    if (c == "base64") {
        std::string text = input(o, in);
        // Decoding may yield zero bytes, so the refusal below applies to encoding only.
        if (o.decode) return base64Decoded(text);
        refuseZeroBytes(text);
        return EncryptUtil::base64_encode(text);
    }
    if (c == "urlencode") return EncryptUtil::urlencode(input(o, in));
    if (c.empty()) throw Failure{"no command (see ovantis-proto --help)"};
    throw Failure{"unknown command " + c + " (see ovantis-proto --help)"};
}

}  // namespace

int runProto(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const std::function<const char*(const char*)>& getEnv) {
    try {
        Options o = parse(args);
        // Comes after parsing, so an unknown option is still an error beside --help, but before
        // run, so help needs neither an input nor valid cipher settings.
        if (o.help) {
            auto it = kCommandHelp.find(o.command);
            out << (it == kCommandHelp.end() ? kGeneralHelp : it->second.c_str());
            return 0;
        }
        // The parser cannot reject the flag itself, because it may stand before the command is
        // known.
        if (o.decode && o.command != "base64") throw Failure{"--decode is an option of base64"};
        out << run(o, in, getEnv) << '\n';
        // The status is 1 when the result could not be written to the stream, which keeps it apart
        // from bad input.
        return out ? 0 : 1;
    } catch (const Failure& failure) {
        err << "ovantis-proto: " << failure.message << '\n';
        return kBadInput;
    }
}
