/// What the factory puts into the chip: a P-256 key, its certificate and the issuer's.
#pragma once

#include <memory>

#include "sim/host/wire.h"

struct evp_pkey_st;

namespace sim::coprocessor {

/// Made when the state folder has none. The folder's `device_ca.pem` is the root of the chain, for
/// servers to trust.
class DeviceKey {
public:
    /// Throws `std::runtime_error` if the folder's file is damaged.
    DeviceKey();

    /// ECDSA over the SHA-256 of `message`. This and the certificates are DER.
    wire::Bytes sign(wire::View message) const;

    wire::Bytes device_certificate;
    wire::Bytes intermediate_certificate;

private:
    std::shared_ptr<evp_pkey_st> key_;
};

} // namespace sim::coprocessor
