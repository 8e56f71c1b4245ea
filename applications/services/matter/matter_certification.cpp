#include "applications/services/matter/matter_certification.h"

#include "applications/services/matter/matter_frame.h"
#include "lib/storage/scoped_file.h"

namespace {

constexpr char TAG[] = "MatterCert";

constexpr char kSelectionFolder[] = "/ext/apps_data/matter";
constexpr char kSelectionPath[] = "/ext/apps_data/matter/cd_selection.txt";
constexpr size_t kSelectionMaxSize = 64;

constexpr const char* certification_name_table[MatterCertificationTypeMax] = {"production", "dev",
                                                                              "certification"};

std::string read_start_of(const char* path, size_t max_size) {
    const vesk::Record<Storage> storage{"storage"};
    std::string content(max_size, '\0');
    content.resize(ScopedFile{storage.get(), path}.read(content.data(), content.size()));
    return content;
}

std::string read_declaration(uint8_t type) {
    const std::string path =
        vesk::format("/ext/apps_assets/matter/cd-%s.der", certification_name_table[type]);
    return read_start_of(path.c_str(), kMatterDeclarationFieldSize - 1);
}

MatterCertificationType read_wanted_type() {
    const std::string name = read_start_of(kSelectionPath, kSelectionMaxSize);
    uint8_t type = 0;
    while (type < MatterCertificationTypeMax && name != certification_name_table[type]) ++type;
    return MatterCertificationType{type};
}

} // namespace

MatterStatus matter_certification_read_config(MatterCertificationConfig* config) {
    config->wanted = read_wanted_type();
    uint8_t type = config->wanted;
    if (type == MatterCertificationTypeMax) {
        VESK_LOG_W(TAG, "Certification type not configured or invalid, falling back");
        type = MatterCertificationTypeProduction;
    }

    while (type < MatterCertificationTypeMax && read_declaration(type).empty()) ++type;
    config->actual = MatterCertificationType{type};
    if (type == MatterCertificationTypeMax) {
        VESK_LOG_E(TAG, "No certification data available");
        return MatterStatusFsError;
    }
    VESK_LOG_I(TAG, "Config loaded");
    return MatterStatusOk;
}

MatterStatus matter_certification_set_config(MatterCertificationType type) {
    const vesk::Record<Storage> storage{"storage"};
    if (!storage_simply_mkpath(storage.get(), kSelectionFolder) ||
        storage_write_file(storage.get(), kSelectionPath, certification_name_table[type]) !=
            FSE_OK) {
        VESK_LOG_E(TAG, "Failed to set config");
        return MatterStatusFsError;
    }
    VESK_LOG_I(TAG, "Config set successfully");
    return MatterStatusOk;
}

std::string matter_certification_get_cd(MatterCertificationType type) {
    std::string declaration = read_declaration(type);
    if (declaration.empty()) {
        VESK_LOG_E(TAG, "Failed to read certification data file");
    } else {
        VESK_LOG_D(TAG, "Certification data file read success");
    }
    return declaration;
}
