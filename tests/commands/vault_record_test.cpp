// Replies and stored vault files of every command that reads or writes entries, compared with
// a record taken from the build before the vault's reading and writing were reworked. Each
// vault of the corpus is stored afresh before every step; the step's reply envelope and the
// decrypted "passwords.enc" after it are compared with the record in tests/data/vault_record/.
//
// What is random is pinned or masked: the clock is fixed, host-made UUIDs read "<id-N>" in
// order of first appearance across a vault's steps (so an id that must repeat, repeats), and
// every sealed blob (vault, backup, share payload) is recorded as its decrypted content.
// The large vaults are generated here and recorded as digests.
//
// KORVANE_RECORD_DIR=<folder> writes the record there instead of comparing.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zstd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korvane/fw/base64.h"
#include "support/core_test.h"
#include "support/fixed_clock.h"
#include "util/crypto.h"

namespace korvane {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// run_record seals the stored vault under kMaster and hands the same password to the command, so
// both must agree. unseal_reply opens vault replies with kMaster, backups with kBackupPassword and
// protected shares with kSharePassword; a step that sealed with another password would be recorded
// as an error marker instead of content.
constexpr const char* kMaster = "record master";
constexpr const char* kBackupPassword = "record backup";
constexpr const char* kSharePassword = "record share";
// Texts longer than this are recorded as size and digest, except in a vault's first step.
constexpr std::size_t kShownBytes = 1024;

// Only lowercase digits count, so an id written in uppercase stays in the record as it is.
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// True when text[i, i+36) has the shape of a host-made UUID (version 4, RFC variant).
bool uuid_at(const std::string& text, std::size_t i) {
    // Must come before the loop, which reads 36 characters without further checks. An id that ends
    // exactly at the end of the text still passes.
    if (i + 36 > text.size()) return false;
    for (std::size_t k = 0; k < 36; ++k) {
        const char c = text[i + k];
        if (k == 8 || k == 13 || k == 18 || k == 23) {
            if (c != '-') return false;
        } else if (!is_hex(c)) {
            return false;
        }
    }
    // Offsets 14 and 19 open the third and fourth groups, where version and variant stand. The ids
    // built by large_list have '0' at both places, so they are never masked and remain readable in
    // the record.
    const char variant = text[i + 19];
    return text[i + 14] == '4' &&
           (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

// Replaces host-made UUIDs by "<id-N>", numbering them across every text given to one masker.
class IdMasker {
  public:
    // Scans left to right and jumps over a whole id once it is found. A text with ids U, V, U
    // becomes "<id-1>", "<id-2>", "<id-1>"; a later call that meets V again writes "<id-2>" once
    // more.
    std::string mask(const std::string& text) {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] != '-' && uuid_at(text, i)) {
                const std::string id = text.substr(i, 36);
                // The candidate number is computed before the insertion, so the first id gets 1.
                // For a known id emplace leaves the map alone and returns the entry with its old
                // number, and the candidate is dropped.
                auto [it, fresh] = numbers_.emplace(id, numbers_.size() + 1);
                out += "<id-" + std::to_string(it->second) + ">";
                i += 36;
            } else {
                out.push_back(text[i++]);
            }
        }
        return out;
    }

  private:
    // Lives as long as the masker. run_record keeps one for all its steps and uses it for reply
    // and file alike, so an id handed out in a reply can be recognised in the stored vault.
    std::map<std::string, std::size_t> numbers_;
};

// EVP_Digest reports the digest's length in `size`: 32 bytes for SHA-256, which gives 64 hex
// digits.
std::string sha256_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

// A recorded text: in full when short, else its size and digest.
std::string shown(const std::string& text, std::size_t limit) {
    // The limit is inclusive: with 1024, a text of 1024 bytes is kept and one of 1025 becomes a
    // digest. A limit of npos keeps every text, and a limit of 0 turns every text that is not
    // empty into a digest.
    if (text.size() <= limit) return text;
    return "<" + std::to_string(text.size()) + " bytes, sha256 " + sha256_hex(text) + ">";
}

// Failures come back as markers in the text rather than as test failures, so they end up in the
// record and are compared like any other content. An empty frame, which unseal_reply passes on
// when decoding or decrypting failed, gives "<not zstd>".
std::string unzstd(const std::string& frame) {
    const auto size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    // Both constants are values at the very top of the unsigned 64-bit range, so they have to be
    // ruled out before the size is used to allocate the output.
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return "<not zstd>";
    std::string out(size, '\0');
    const auto written = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
    if (ZSTD_isError(written)) return "<zstd error>";
    out.resize(written);
    return out;
}

// One command of a step: its name and arguments (the master password is added).
struct Step {
    // The label only heads the step's section in the record. The arguments must be a JSON object,
    // because run_record adds a key to them.
    std::string label;
    std::string cmd;
    json args;
};

// Fixture shared by the fixed corpus and the generated large vaults. A test builds a plaintext and
// a list of steps and calls run_record, which gathers the whole record in memory and hands it to
// compare at the end.
class VaultRecord : public testing::CoreTest {
  protected:
    VaultRecord() {
        state().master_password_hash.set(master_hash());
        unlock();
    }

    static const std::string& master_hash() {
        // A function-local static, so the password is hashed once per process although googletest
        // builds a new fixture object for every test.
        static const std::string hash = *hash_password(kMaster);
        return hash;
    }

    // Runs every step on the vault `plaintext` (stored afresh before each; nullptr: no file)
    // and compares the record `name` (or writes it). Texts up to `limit` bytes are recorded
    // in full, and so are the first step's unless `limit` is 0.
    void run_record(const std::string& name, const std::string* plaintext,
                    const std::vector<Step>& steps, std::size_t limit) {
        // Sealed once and reused for all steps. The stored bytes are later compared with this same
        // blob to tell whether a command left the file alone.
        const std::string blob = plaintext ? *encrypt_data(*plaintext, kMaster) : std::string();
        IdMasker masker;
        std::ostringstream record;
        for (const Step& step : steps) {
            // The first step is recognised by its address, which works only because the loop takes
            // the steps by reference. With npos as limit its texts are kept whole, so a record
            // normally opens with one complete reply and file.
            const std::size_t shown_limit =
                &step == &steps.front() && limit > 0 ? std::string::npos : limit;
            // Needed above all when there is no plaintext: a command such as add may have created
            // the file in the step before, and nothing would overwrite it. Removing a file that
            // does not exist is not an error. Only this file is reset between steps; other state
            // carries over.
            std::filesystem::remove(data_dir() / "passwords.enc");
            if (plaintext) write_data("passwords.enc", blob);
            json args = step.args;
            // A step that brings its own masterPassword keeps it.
            if (!args.contains("masterPassword")) args["masterPassword"] = kMaster;
            const std::string reply = unseal_reply(step.cmd, call(step.cmd, std::move(args)));
            std::string file = "<absent>";
            if (data_exists("passwords.enc")) {
                const std::string stored = read_data("passwords.enc");
                // Without a plaintext the blob is empty, so the first condition keeps an empty
                // stored file from being reported as unchanged.
                if (plaintext && stored == blob) {
                    file = "<unchanged>";
                } else {
                    auto opened = decrypt_data(stored, kMaster);
                    file = opened ? *opened : "<" + opened.error().text() + ">";
                }
            }
            // Masking comes before shown, because a digest taken over unmasked random ids would
            // differ on every run. The reply is masked before the file, so ids that appear in both
            // are numbered by their order in the reply; swapping the two would renumber existing
            // records.
            record << "## " << step.label << "\nreply: " << shown(masker.mask(reply), shown_limit)
                   << "\nfile: " << shown(masker.mask(file), shown_limit) << "\n";
        }
        compare(name, record.str());
    }

    // The envelope with every sealed blob replaced by its content.
    std::string unseal_reply(const std::string& cmd, const std::string& envelope) {
        // Only these three replies carry ciphertext. The others are returned byte for byte without
        // being parsed, so their exact spelling is compared too.
        if (cmd != "get_encrypted_vault" && cmd != "create_backup" &&
            cmd != "prepare_cimbar_payload") {
            return envelope;
        }
        // ordered_json keeps the keys in the order the host sent them; plain json would sort them
        // and hide a change of order. A reply that reports failure has no value to open and is
        // returned as received.
        ordered_json reply = ordered_json::parse(envelope);
        if (reply["ok"] != true) return envelope;
        ordered_json& value = reply["value"];
        if (cmd == "get_encrypted_vault") {
            value["payload"] = opened(decrypt_data(value["payload"].get<std::string>(), kMaster));
        } else if (cmd == "create_backup") {
            ordered_json& payload = value["backupData"]["payload"];
            payload = opened(decrypt_data(payload.get<std::string>(), kBackupPassword));
        } else {
            // The share payload is undone in the reverse of its layers: base64, then encryption if
            // meta says a password was set, then zstd. A failure in either of the first two leaves
            // an empty frame, which unzstd turns into its marker.
            auto bytes = fw::base64_decode(value["encrypted"].get<std::string>());
            std::string frame = bytes ? *bytes : std::string();
            if (value["meta"]["sharePasswordSet"] == true) {
                auto plain = decrypt_bytes(frame, kSharePassword);
                frame = plain ? *plain : std::string();
            }
            value["encrypted"] = unzstd(frame);
        }
        // Serialised again after the replacement, so for these replies key order is still compared
        // but the original whitespace and escapes are not.
        return reply.dump();
    }

    static std::string opened(const fw::Result<std::string>& plain) {
        return plain ? *plain : "<" + plain.error().text() + ">";
    }

    static void compare(const std::string& name, const std::string& actual) {
        // The records are found relative to the path the compiler saw for this source: two levels
        // up from tests/commands/ is tests/, then data/vault_record. Moving the source to another
        // depth, or running where that path does not resolve, makes the records unreachable.
        const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path() /
                            "data" / "vault_record";
        // With the variable set the function returns right after writing, so such a run compares
        // nothing. An existing record of the same name is replaced.
        if (const char* out = std::getenv("KORVANE_RECORD_DIR")) {
            std::filesystem::create_directories(out);
            std::ofstream(std::filesystem::path(out) / (name + ".txt"), std::ios::binary)
                << actual;
            return;
        }
        // A failed ASSERT leaves only this function, not the calling test, so a loop over several
        // vaults goes on and reports each missing record.
        std::ifstream in(folder / (name + ".txt"), std::ios::binary);
        ASSERT_TRUE(in) << "no record " << name;
        const std::string expected(std::istreambuf_iterator<char>(in), {});
        // Step by step, so a difference names its step.
        auto split = [](const std::string& text) {
            std::vector<std::string> parts;
            std::size_t start = 0;
            while (start < text.size()) {
                // Cuts before each "## " that begins a line. The newline found stays with the
                // earlier part, hence next + 1: "## a\nx\n## b\ny\n" gives "## a\nx\n" and "##
                // b\ny\n". Joined again, the parts give the original text.
                std::size_t next = text.find("\n## ", start);
                next = next == std::string::npos ? text.size() : next + 1;
                parts.push_back(text.substr(start, next - start));
                start = next;
            }
            return parts;
        };
        const auto want = split(expected);
        const auto got = split(actual);
        // Has to stop here on different counts, since the loop below indexes both lists with one
        // range. The loop itself uses EXPECT, so every differing step is reported and not just the
        // first.
        ASSERT_EQ(want.size(), got.size()) << name;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << name;
    }
};

// A small clean entry as the host stores it (keys in order, every normalised key present).
json clean_entry(int i) {
    // The remainders keep the dates valid for any i from 0 up: months run 01 to 09, days 01 to 09
    // or 10 to 19. Entry 3 is a password with notes "Straße 3" and updatedAt
    // "2025-04-13T12:00:00+02:00"; entry 4 is an mfa with "note 4" and "2025-05-14T12:00:00Z".
    const std::string n = std::to_string(i);
    return {{"createdAt", "2025-03-0" + std::to_string(1 + i % 9) + "T08:00:00+00:00"},
            {"dataType", i % 4 == 0 ? "mfa" : "password"},
            {"id", "e-" + n},
            {"notes", i % 3 == 0 ? "Straße " + n : "note " + n},
            {"password", "pw" + n},
            {"type", i % 4 == 0 ? "mfa" : "password"},
            {"updatedAt", "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
                              "T12:00:00" + (i % 2 ? "+02:00" : "Z")},
            {"usageCount", i},
            {"username", "User" + n},
            {"website", "Site" + n + ".example.com"}};
}

// Entries written by hand, each one showing a way a stored entry may differ from what the
// host writes itself.
const char* const kOddEntries[] = {
    R"({"createdAt":"2025-01-01T00:00:00+00:00","dataType":"password","id":"odd-1","type":"password","updatedAt":"2025-01-02T00:00:00+00:00","website":"Clean.example"})",
    R"(5)",
    R"("text")",
    R"(null)",
    R"([1,{"b":2,"a":1}])",
    R"(true)",
    R"({})",
    R"({"website":"no id","username":"ΟΔΟΣ"})",
    R"({"id":null,"type":"mfa","website":"null id"})",
    R"({"id":7,"dataType":"json","url":"HTTPS://Upper.Example/Path"})",
    R"({"id":"odd-2","type":3,"dataType":"base64","createdAt":1,"updatedAt":null})",
    R"({"id":"odd-3","type":"a","dataType":"b","createdAt":"x","updatedAt":"yesterday"})",
    R"({"updatedAt":"2025-06-01T10:00:00+02:00","website":"unsorted","id":"odd-4","type":"password","dataType":"password","createdAt":"2025-06-01T00:00:00+00:00"})",
    R"({"createdAt":"2025-01-01T00:00:00+00:00","dataType":"password","id":"odd-5","type":"password","updatedAt":"2025-01-01T00:00:00+00:00","website":"first","website":"last value wins"})",
    R"({"createdAt":"c","dataType":"password","id":"odd-6","notes":"esc \/ \u00e9 \ud83d\ude00 \u0041 \t\n\u001f \u007f \"q\" \\","type":"password","updatedAt":"u"})",
    R"({"createdAt":"c","dataType":"password","id":"odd-7","notes":"İstanbul ΣΑΣ ﬃ e\u0301 )" "\u202E" R"(rtl  ⁠ 𝔘 ǅ","type":"password","updatedAt":"2024-01-01T10:00:00+02:00","website":"ÄRGER.example"})",
    R"({"createdAt":"c","dataType":"password","id":"odd-8","nums":[0,-0,1.0,2.5e3,-1e-7,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809,1E2,0.1],"type":"password","updatedAt":"u","usageCount":-3})",
    R"( { "id" : "odd-9" , "type" : "password" , "dataType" : "password" ,
        "createdAt" : "c" , "updatedAt" : "2026-01-01T00:00:00Z" , "usageCount" : 18446744073709551615 } )",
    R"({"createdAt":"c","dataType":"password","id":"odd-1","type":"password","updatedAt":"2025-01-02T00:00:00.5+00:00","website":"duplicate id","usageCount":2.5})",
    R"({"createdAt":"c","dataType":"password","groupId":"g1","id":"odd-10","type":"password","updatedAt":"u","usageCount":"4","username":"","website":""})",
};

// Nested arrays `depth` deep, holding a string.
std::string nested(int depth) {
    // nested(2) gives [["deep"]].
    return std::string(depth, '[') + "\"deep\"" + std::string(depth, ']');
}

// The odd entries, and one whose value nests as deep as the vault's reader opens (the list
// and the entry leave 125 levels to the value). A share payload wraps the list once more, so
// only a list without that entry can be shared.
std::string odd_list(bool with_deepest = true) {
    // Joined as text and not built as JSON values, because parsing would lose what some entries
    // are there for: repeated keys, odd whitespace, escapes and number spellings.
    std::string text = "[";
    for (const char* entry : kOddEntries) {
        if (text.size() > 1) text += ",\n";
        text += entry;
    }
    if (with_deepest) {
        // The list, the entry and the 125 arrays make 127 levels, the same depth as
        // "deepest-accepted" in RefusedPlaintexts; one more would match "too-deep".
        text += ",{\"createdAt\":\"c\",\"dataType\":\"password\",\"deep\":" + nested(125) +
                ",\"id\":\"odd-deep\",\"type\":\"password\",\"updatedAt\":\"u\"}";
    }
    return text + "]";
}

std::string clean_list(int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(clean_entry(i));
    return list.dump();
}

// The steps every readable vault goes through.
std::vector<Step> full_steps(const std::string& first_id, const std::string& second_id) {
    // Brings its own id and createdAt, and nested values under keys that sort to either end, so
    // the record shows what the command does with a caller's values.
    const json added = {{"website", "Added.example"}, {"id", "ignored"}, {"zeta", {3, 1}},
                        {"alpha", {{"y", 1}, {"x", nullptr}}}, {"createdAt", "old"}};
    // Carries a null, a changed type and an id that differs from the one in the step's arguments,
    // so the record shows which of these reach the stored entry.
    const json update = {{"notes", nullptr}, {"type", "mfa"}, {"updatedAt", "old"},
                         {"createdAt", "2020-01-01T00:00:00+00:00"}, {"id", "other"}};
    // The first item repeats website and username of clean entry 1 under another id and with a
    // later updatedAt, the second matches nothing in the clean vault, and the last two are a
    // number and an empty object.
    const json incoming = json::array(
        {json{{"website", "Site1.example.com"}, {"username", "User1"}, {"id", "in-1"},
              {"updatedAt", "2030-01-01T00:00:00+00:00"}},
         json{{"website", "Fresh.example"}, {"id", "in-2"}}, json(5), json::object()});
    // Each step meets a fresh vault, so no step builds on the one before. The order still matters
    // to the record: the first step is the one kept in full, and a step inserted in the middle can
    // shift the id numbers of all that follow.
    return {
        {"load", "load_passwords", json::object()},
        {"search blank", "search_passwords", {{"keyword", " \t\u3000"}}},
        {"search ascii", "search_passwords", {{"keyword", "SITE1"}}},
        {"search unicode", "search_passwords", {{"keyword", "STRASSE"}}},
        {"search sigma", "search_passwords", {{"keyword", "ΟΔΟΣ"}}},
        {"search sharp s", "search_passwords", {{"keyword", "straße"}}},
        {"search url", "search_passwords", {{"keyword", "upper.example/p"}}},
        {"search leading space", "search_passwords", {{"keyword", " value"}}},
        {"search miss", "search_passwords", {{"keyword", "nothing matches this"}}},
        {"statistics", "password_statistics", json::object()},
        {"encrypted vault", "get_encrypted_vault", json::object()},
        {"add object", "add_password", {{"password", added}}},
        {"add number", "add_password", {{"password", 42}}},
        {"update", "update_password", {{"id", first_id}, {"password", update}}},
        {"update not object", "update_password", {{"id", second_id}, {"password", "x"}}},
        {"update missing", "update_password", {{"id", "E-0"}, {"password", update}}},
        {"delete", "delete_password", {{"id", first_id}}},
        {"delete missing", "delete_password", {{"id", "missing"}}},
        {"increment", "increment_usage_count", {{"id", first_id}}},
        {"increment second", "increment_usage_count", {{"id", second_id}}},
        {"increment missing", "increment_usage_count", {{"id", "missing"}}},
        {"move", "move_passwords_to_group",
         {{"passwordIds", {second_id, first_id, "missing"}}, {"groupId", "g2"}}},
        {"move to none", "move_passwords_to_group", {{"passwordIds", {first_id}}}},
        {"move nothing", "move_passwords_to_group",
         {{"passwordIds", json::array()}, {"groupId", nullptr}}},
        {"backup", "create_backup", {{"backupPassword", kBackupPassword}}},
        {"share all", "prepare_cimbar_payload", json::object()},
        {"share selected", "prepare_cimbar_payload",
         {{"selectedIds", {second_id, first_id}}, {"sharePassword", kSharePassword}}},
        {"share none selected", "prepare_cimbar_payload", {{"selectedIds", json::array()}}},
        {"analyze import", "analyze_import_data", {{"passwords", incoming}}},
        {"import merge", "process_import_with_resolution",
         {{"passwords", incoming},
          {"resolution", {{"mode", "update"}, {"conflicts", {{"in-2", "both"}}}}}}},
        {"import replace", "process_import_with_resolution",
         {{"passwords", incoming}, {"resolution", {{"mode", "replace"}, {"conflicts", json::object()}}}}},
        {"clear", "clear_passwords", json::object()},
    };
}

// Commands that take their entries from the arguments, not from the vault.
std::vector<Step> argument_steps() {
    // Parsing keeps one value per repeated key and drops the original spelling, so "save odd list"
    // and "export" get cleaned values while "import json" gets the raw text. The last two steps
    // belong together: run_record restores only the file, so the load runs in whatever state
    // logout left.
    const json list = json::parse(odd_list());
    return {
        {"save odd list", "save_passwords", {{"passwords", list}}},
        {"save empty", "save_passwords", {{"passwords", json::array()}}},
        {"export", "export_data", {{"passwords", list}, {"format", "json"}}},
        {"import json", "import_data", {{"data", odd_list()}, {"format", "json"}}},
        {"import object", "import_data", {{"data", R"({"passwords":[]})"}, {"format", "json"}}},
        {"locked load", "logout", json::object()},
        {"after logout", "load_passwords", json::object()},
    };
}

// Adds nothing to the fixture; it gives the fixed vaults a suite name of their own, apart from the
// parameterised large ones.
class VaultRecordCorpus : public VaultRecord {};

// Twelve entries cover every remainder clean_entry uses for type and notes. The clock object must
// stay alive until run_record returns, as in the other tests.
TEST_F(VaultRecordCorpus, CleanSmallVault) {
    testing::FixedClock clock;
    const std::string plain = clean_list(12);
    run_record("clean-small", &plain, full_steps("e-1", "e-2"), kShownBytes);
}

// "odd-1" is the id of two entries, so updating, deleting, moving and incrementing it records how
// duplicates are treated. "odd-4" is the entry whose keys are out of order.
TEST_F(VaultRecordCorpus, OddEntries) {
    testing::FixedClock clock;
    const std::string plain = odd_list();
    run_record("odd-entries", &plain, full_steps("odd-1", "odd-4"), kShownBytes);
}

// The ids name nothing here. Each step starts without a file, and the record shows which commands
// create one.
TEST_F(VaultRecordCorpus, NoVaultFile) {
    testing::FixedClock clock;
    run_record("no-file", nullptr, full_steps("e-1", "e-2"), kShownBytes);
}

// Plaintexts in the object form and in the other accepted shapes.
TEST_F(VaultRecordCorpus, OtherShapes) {
    testing::FixedClock clock;
    const std::string clean = clean_list(3);
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"object-clean", R"({"other":1,"passwords":)" + clean + "}"},
        {"object-normalising", R"({"passwords":[{"id":"o-1"},{"id":"o-2","type":"mfa"}],"z":[]})"},
        {"object-twice", R"({"passwords":[{"id":"first"}],"passwords":)" + clean + "}"},
        {"object-not-list", R"({"passwords":{"id":"x"}})"},
        {"pretty", json::parse(clean).dump(2)},
        {"empty-list", "[]"},
        {"blank", " \n\t "},
        {"empty-text", ""},
    };
    const std::vector<Step> steps = {
        {"load", "load_passwords", json::object()},
        {"statistics", "password_statistics", json::object()},
        {"search", "search_passwords", {{"keyword", "site"}}},
        {"add", "add_password", {{"password", {{"website", "w"}}}}},
        {"increment", "increment_usage_count", {{"id", "e-1"}}},
        {"backup", "create_backup", {{"backupPassword", kBackupPassword}}},
        {"share", "prepare_cimbar_payload", json::object()},
    };
    // The name is also the record's file name, so it must be unique across all tests. Each call
    // has its own masker, and id numbers start again at 1. Entry "e-1" exists only in the shapes
    // built from the clean list; elsewhere the increment looks for a missing id.
    for (const auto& [name, plain] : shapes) run_record(name, &plain, steps, kShownBytes);
}

// Plaintexts the load refuses: every command that loads fails the same way.
TEST_F(VaultRecordCorpus, RefusedPlaintexts) {
    testing::FixedClock clock;
    // The depth cases sit on both sides of the limit: 1 + 127 levels, 2 + 126 inside an object,
    // and 1 + 126 as the deepest that still opens. Raw literals pass a backslash through to the
    // JSON reader, as in "bad-escape"; "control-char" uses an ordinary literal so that a real tab
    // stands inside the string.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"too-deep", "[" + nested(127) + "]"},
        {"deep-in-object", R"({"passwords":[)" + nested(126) + "]}"},
        {"deepest-accepted", "[" + nested(126) + "]"},
        {"not-json", R"([{"id":"a"},])"},
        {"trailing", R"([{"id":"a"}] x)"},
        {"bom", "\xEF\xBB\xBF[]"},
        {"lone-surrogate", R"([{"id":"\ud800"}])"},
        {"huge-number", R"([{"id":"a","n":1e400}])"},
        {"control-char", "[{\"id\":\"a\tb\"}]"},
        {"bad-escape", R"([{"id":"\x"}])"},
        {"unclosed", R"([{"id":"a")"},
        {"comment", R"([/* c */])"},
        {"invalid-utf8", "[\"\xC3\x28\"]"},
        {"scalar-number", "12"},
        {"scalar-string", "\"[1]\""},
        {"scalar-null", "null"},
    };
    // Reading and writing commands are mixed, so the file part of each step shows what became of
    // the stored vault when its content could not be loaded.
    const std::vector<Step> steps = {
        {"load", "load_passwords", json::object()},
        {"search", "search_passwords", {{"keyword", "a"}}},
        {"statistics", "password_statistics", json::object()},
        {"add", "add_password", {{"password", {{"website", "w"}}}}},
        {"delete", "delete_password", {{"id", "a"}}},
        {"backup", "create_backup", {{"backupPassword", kBackupPassword}}},
    };
    for (const auto& [name, plain] : refused) run_record(name, &plain, steps, kShownBytes);
}

TEST_F(VaultRecordCorpus, ArgumentLists) {
    testing::FixedClock clock;
    // Two plain entries are on disk so that a command which replaces the vault can be told from
    // one that only reads its arguments.
    const std::string plain = clean_list(2);
    run_record("argument-lists", &plain, argument_steps(), kShownBytes);
}

// Round trips through the sealed forms: a backup restored, a share payload imported.
TEST_F(VaultRecordCorpus, RoundTrips) {
    testing::FixedClock clock;
    // Leaves out the deepest entry, since this vault must also be shareable. Backup and share are
    // made from it here; run_record then puts a different vault in its place, so what the import
    // steps bring in can be told from what was there.
    write_data("passwords.enc", *encrypt_data(odd_list(false), kMaster));
    const json backup = call_json("create_backup", {{"backupPassword", kBackupPassword},
                                                    {"masterPassword", kMaster}});
    const json shared =
        call_json("prepare_cimbar_payload", {{"sharePassword", kSharePassword},
                                             {"masterPassword", kMaster}});
    // Checked before the values are used: both replies are const, and indexing a const json object
    // with a key it lacks is undefined behaviour.
    ASSERT_EQ(backup["ok"], true);
    ASSERT_EQ(shared["ok"], true);
    const std::string plain = clean_list(2);
    const json share_args = {{"data", shared["value"]["encrypted"]},
                             {"sharePasswordSet", true},
                             {"sharePassword", kSharePassword}};
    run_record("round-trips", &plain,
               {{"restore", "restore_backup",
                 {{"backupData", backup["value"]["backupData"]},
                  {"backupPassword", kBackupPassword}}},
                {"share decode", "prepare_cimbar_import", share_args},
                {"share import", "import_cimbar_payload", share_args}},
               kShownBytes);
}

// About 460 bytes per entry, as the page stores them; every 97th entry lacks its id and
// every 89th has its keys out of order, so the load always has a little to normalise.
std::string large_list(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        json entry = clean_entry(i);
        // Pads the number to twelve digits so that the id has the length of a UUID: 49999 gives
        // "00000000-0000-0000-0000-000000049999". An int has at most ten digits, so the
        // subtraction cannot wrap around.
        entry["id"] = "00000000-0000-0000-0000-" + std::string(12 - n.size(), '0') + n;
        entry["notes"] = (i % 8 == 0 ? "备注 第" + n + "条 Ärger " : "note " + n + " ") +
                         std::string(180, 'n');
        entry["url"] = "https://site-" + n + ".example.com/login";
        // Entries without a group hold an explicit null; the key itself is always present.
        entry["groupId"] = i % 3 == 0 ? json("group-a") : json();
        if (i % 97 == 5) entry.erase("id");
        if (text.size() > 1) text += ",";
        // Entries 7, 96, 185 and so on get an extra website in front of their sorted keys.
        // substr(1) drops the opening brace of the dump, whose own website stays, so entry 7 holds
        // the key twice: "Reordered7" first and "Site7.example.com" later.
        if (i % 89 == 7) {
            text += R"({"website":"Reordered)" + n + R"(",)" + entry.dump().substr(1);
        } else {
            text += entry.dump();
        }
    }
    return text + "]";
}

class LargeVaultRecord : public VaultRecord, public ::testing::WithParamInterface<int> {};

TEST_P(LargeVaultRecord, CommandsOnGeneratedVault) {
    testing::FixedClock clock;
    const int count = GetParam();
    const std::string plain = large_list(count);
    // Has to follow the id format of large_list. The last entry must also have kept its id, so
    // count - 1 must not leave 5 when divided by 97; a size of 103 would break this, while 1000,
    // 10000 and 50000 leave 29, 8 and 44.
    const std::string last = "00000000-0000-0000-0000-" +
                             std::string(12 - std::to_string(count - 1).size(), '0') +
                             std::to_string(count - 1);
    const std::string first = "00000000-0000-0000-0000-000000000000";
    // The first item repeats website and username of generated entry 3 but has no id; the second
    // has a website only.
    const json incoming = json::array({json{{"website", "Site3.example.com"}, {"username", "User3"}},
                                       json{{"website", "Brand new"}}});
    const std::vector<Step> steps = {
        {"load", "load_passwords", json::object()},
        {"search", "search_passwords", {{"keyword", "ärger"}}},
        {"search one", "search_passwords", {{"keyword", "SITE-" + std::to_string(count / 2) + "."}}},
        {"statistics", "password_statistics", json::object()},
        {"encrypted vault", "get_encrypted_vault", json::object()},
        {"add", "add_password", {{"password", {{"website", "new"}, {"b", 1}, {"a", 2}}}}},
        {"update", "update_password", {{"id", last}, {"password", {{"notes", "changed"}}}}},
        {"delete", "delete_password", {{"id", first}}},
        {"increment", "increment_usage_count", {{"id", last}}},
        {"move", "move_passwords_to_group", {{"passwordIds", {first, last}}, {"groupId", "g"}}},
        {"backup", "create_backup", {{"backupPassword", kBackupPassword}}},
        {"share", "prepare_cimbar_payload", {{"selectedIds", {last, first}}}},
        {"analyze import", "analyze_import_data", {{"passwords", incoming}}},
        {"import merge", "process_import_with_resolution",
         {{"passwords", incoming}, {"resolution", {{"mode", "add"}, {"conflicts", json::object()}}}}},
    };
    // A limit of 0 also switches off the full first step, so the records stay small even for 50000
    // entries. A mismatch then shows a different size or digest, not the place where the texts
    // part.
    run_record("large-" + std::to_string(count), &plain, steps, 0);
}

// Each size has its own record, such as "large-1000", so a new size fails until its record has
// been written.
INSTANTIATE_TEST_SUITE_P(Sizes, LargeVaultRecord, ::testing::Values(1000, 10000, 50000));

}  // namespace
}  // namespace korvane
