/*
 * Keeps a P-256 key with its device certificate and the intermediate that issued it, and signs
 * messages with that key. The constructor calls provision() when there is no key file, which makes
 * a root, a factory and a device certificate; later runs load the same identity. The key file
 * holds the key, the device certificate and the intermediate in that order, and is read in
 * sequence. Failures to write or load throw, while sign() returns an empty signature.
 */
#include "sim/coprocessor/device_key.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <stdexcept>

#include "sim/core/state_folder.h"

namespace sim::coprocessor {
namespace {

constexpr char kKeyFile[] = "device_key.pem";
constexpr char kRootFile[] = "device_ca.pem";

template <class T>
using Owner = std::unique_ptr<T, void (*)(T*)>;

// A new key pair is generated with each one, while the certificate starts blank.
struct Party {
    Owner<EVP_PKEY> key{EVP_EC_gen("P-256"), EVP_PKEY_free};
    Owner<X509> certificate{X509_new(), X509_free};
};

Owner<BIO> open_file(const std::string& path, const char* mode) {
    return {BIO_new_file(path.c_str(), mode), BIO_free_all};
}

/// Without an issuer it signs itself.
Party make_party(const std::string& name, const Party* issuer, bool is_authority) {
    Party party;
    // When it signs itself, the issuer's name is its own, so the subject must be set before the
    // issuer name is copied.
    if (!issuer) issuer = &party;
    X509* const certificate = party.certificate.get();
    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    ASN1_TIME_set_string_X509(X509_getm_notBefore(certificate), "20000101000000Z");
    // This date is the X.509 way to say that a certificate has no set expiry.
    ASN1_TIME_set_string_X509(X509_getm_notAfter(certificate), "99991231235959Z");
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const uint8_t*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer->certificate.get()));
    // Must come before the extensions, as "hash" is computed from this key.
    X509_set_pubkey(certificate, party.key.get());

    X509V3_CTX context{};
    X509V3_set_ctx(&context, issuer->certificate.get(), certificate, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, is_authority ? "critical,CA:TRUE" : "critical,CA:FALSE"},
        {NID_key_usage, is_authority ? "critical,keyCertSign" : "critical,digitalSignature"},
        {NID_subject_key_identifier, "hash"},
        {NID_authority_key_identifier, "keyid"},
    };
    // Order matters: the authority identifier is taken from the issuer's subject identifier, which
    // for the root is the one added just before.
    for (const auto& [id, value] : extensions) {
        const Owner<X509_EXTENSION> extension{X509V3_EXT_conf_nid(nullptr, &context, id, value),
                                              X509_EXTENSION_free};
        // Adds a copy, so `extension` still frees its own.
        X509_add_ext(certificate, extension.get(), -1);
    }
    // Comes last, because the signature covers all that was set above.
    X509_sign(certificate, issuer->key.get(), EVP_sha256());
    return party;
}

void write_pem(const std::string& name, EVP_PKEY* key, std::initializer_list<const Party*> chain) {
    // Written under a draft name and then renamed, so a failed write leaves no half file under the
    // real name.
    const std::string path = state_path(name), draft = path + ".new";
    const Owner<BIO> file = open_file(draft, "w");
    bool ok = file && (!key || PEM_write_bio_PrivateKey(file.get(), key, nullptr, nullptr, 0,
                                                        nullptr, nullptr));
    for (const Party* party : chain) {
        ok = ok && PEM_write_bio_X509(file.get(), party->certificate.get());
    }
    // The file is still open here, so its buffer must be flushed before the rename. With `ok`
    // false the flush is skipped, which also covers a file that did not open.
    if (!ok || BIO_flush(file.get()) != 1 || std::rename(draft.c_str(), path.c_str()) != 0) {
        throw std::runtime_error{"cannot write " + path};
    }
}

void provision() {
    const Party root = make_party("Simulated Root CA", nullptr, true);
    const Party factory = make_party("Simulated Factory CA", &root, true);
    const Party device = make_party("Simulated KELMO Strip", &factory, false);
    // Goes before the key file, whose presence alone marks the work as done: if this write fails,
    // the next start provisions afresh. The private keys of the root and the factory are not
    // stored.
    write_pem(kRootFile, nullptr, {&root});
    write_pem(kKeyFile, device.key.get(), {&device, &factory});
}

/// Empty if there is none.
wire::Bytes read_certificate(BIO* file) {
    const Owner<X509> certificate{PEM_read_bio_X509(file, nullptr, nullptr, nullptr), X509_free};
    if (!certificate) return {};
    // The first call only measures. The second moves the pointer it is given, hence the separate
    // `end`.
    wire::Bytes der(static_cast<size_t>(i2d_X509(certificate.get(), nullptr)));
    uint8_t* end = der.data();
    i2d_X509(certificate.get(), &end);
    return der;
}

} // namespace

DeviceKey::DeviceKey() {
    const std::string path = state_path(kKeyFile);
    // Only a missing file is replaced; one without a readable key or intermediate makes the
    // constructor throw.
    if (::access(path.c_str(), F_OK) != 0) provision();
    if (const Owner<BIO> file = open_file(path, "r")) {
        key_ = {PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr), EVP_PKEY_free};
        device_certificate = read_certificate(file.get());
        intermediate_certificate = read_certificate(file.get());
    }
    if (!key_ || intermediate_certificate.empty()) throw std::runtime_error{path + " is damaged"};
}

wire::Bytes DeviceKey::sign(wire::View message) const {
    const Owner<EVP_MD_CTX> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    // Room for the longest signature, 72 bytes for P-256. The encoding varies in length, so it is
    // cut to the real size afterwards.
    wire::Bytes signature(static_cast<size_t>(EVP_PKEY_get_size(key_.get())));
    size_t size = signature.size();
    const bool ok =
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
        EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) == 1;
    signature.resize(ok ? size : 0);
    return signature;
}

} // namespace sim::coprocessor
