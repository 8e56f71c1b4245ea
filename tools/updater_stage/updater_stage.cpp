/// What the simulator does in the updater stage's place: it follows the pointer file to the
/// manifest, and unpacks the resources onto "/ext" if the session file says so. Images of code are
/// named, but replace nothing.

#include "tools/card_image/image_disk.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr char kPointerFile[] = "1:/.sys_update.txt";
constexpr char kSessionFile[] = "1:/.update_session.json";
constexpr size_t kTarBlock = 512;

class JsonFile {
public:
    // cJSON copies what it keeps, so the text may be a temporary that dies after parsing.
    explicit JsonFile(const std::string& path)
        : root_{cJSON_Parse(read_card_file(path).c_str()), cJSON_Delete} {
        if (!root_) throw std::runtime_error{path + " is not JSON"};
    }

    // A missing key counts as false, and so does a value other than the literal true, such as 1.
    bool flag(const char* key) const { return cJSON_IsTrue(cJSON_GetObjectItem(root_.get(), key)); }
    std::string text(const char* key) const {
        const char* const value = cJSON_GetStringValue(cJSON_GetObjectItem(root_.get(), key));
        return value ? value : "";
    }

private:
    std::unique_ptr<cJSON, void (*)(cJSON*)> root_;
};

std::string tar_field(std::string_view header, size_t offset, size_t size) {
    const std::string_view field = header.substr(offset, size);
    // A field that fills its whole width has no terminator; find() then returns npos and all of it
    // is taken.
    return std::string{field.substr(0, field.find('\0'))};
}

/// The regular files of a ustar archive; returns how many there were.
unsigned unpack_onto_ext(std::string_view tar) {
    unsigned count = 0;
    // The archive ends at a block that starts with a zero byte, or where less than a block is
    // left.
    while (tar.size() >= kTarBlock && tar[0] != '\0') {
        // ustar splits long names into a prefix and a name. Without a prefix the result starts
        // with a slash, which the drive path below allows for.
        const std::string name = tar_field(tar, 345, 155) + '/' + tar_field(tar, 0, 100);
        // Sizes are octal text: "00000001750" is 1000. A field without digits makes stoul throw.
        const size_t size = std::stoul(tar_field(tar, 124, 12), nullptr, 8);
        // The header plus the data, padded to whole blocks: 1000 bytes span 512 + 1024 = 1536.
        const size_t span = kTarBlock + (size + kTarBlock - 1) / kTarBlock * kTarBlock;
        // The first test catches sizes so large that rounding them up would wrap `span` round to a
        // small number.
        if (size > tar.size() || span > tar.size()) {
            throw std::runtime_error{name + " is cut short"};
        }
        // Other entries, such as folders, are stepped over; write_card_file makes the folders that
        // a file needs.
        if (tar[156] == '0') {
            write_card_file((name.starts_with('/') ? "1:" : "1:/") + name,
                            tar.substr(kTarBlock, size));
            ++count;
        }
        tar.remove_prefix(span);
    }
    return count;
}

void install() {
    const std::string pointer = read_card_file(kPointerFile);
    // Both prefixes have four characters: "/ext/update/a.json" becomes "1:/update/a.json".
    const std::string path = (pointer.starts_with("/bkp") ? "0:" : "1:") + pointer.substr(4);
    // Keeps the final slash, as the manifest names the resources relative to its own folder.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const JsonFile manifest{path};
    const JsonFile session{kSessionFile};
    // Both files have been parsed by now, so a missing or malformed one throws and leaves the
    // request in place. From here on it is used up, even if unpacking fails.
    remove_card_file(kPointerFile);
    remove_card_file(kSessionFile);

    std::fprintf(stderr, "Updater stage: \"%s\" from %s\n", manifest.text("update_name").c_str(),
                 pointer.c_str());
    for (const auto& [flag, image] : {std::pair{"do_update_u5_firmware", "updater_dfu"},
                                      {"do_update_917_firmware", "updater_sil_fw"},
                                      {"do_update_917_radio_stack", "updater_sil_radio_fw"}}) {
        if (session.flag(flag)) {
            std::fprintf(stderr, "Updater stage: would flash %s\n", manifest.text(image).c_str());
        }
    }
    if (session.flag("do_update_resources")) {
        const std::string resources = read_card_file(folder + manifest.text("updater_resources"));
        std::fprintf(stderr, "Updater stage: installed %u files\n", unpack_onto_ext(resources));
    }
}

} // namespace

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "Usage: kelmo-updater-stage IMAGE\n\n"
        "Stands in for the updater stage: follows the pointer file on the card image IMAGE to the\n"
        "update's manifest, and unpacks its resources onto /ext.\n";
    // Without arguments argv[1] is null, from which a string_view must not be made.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        // Declared inside the try block, so the volumes are unmounted before a failure is
        // reported.
        const ImageDisk disk{argv[1]};
        install();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Updater stage: failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
