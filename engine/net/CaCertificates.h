// CaCertificates: where the CA certificates that verify HTTPS peers come
// from, for every transfer the HTTP client starts after a change.
//
//   - a bundle file (PEM) an app passes: then it is the only source;
//   - else a directory of PEM certificates: the one an app passes, or
//     Android's system store (/system/etc/security/cacerts) where it exists.
//     It is given to libcurl as its CA path (OpenSSL's hashed-name lookup),
//     and every certificate in it is also read once into memory and given
//     as a CA blob: Android names its files by OpenSSL's old subject hash,
//     which OpenSSL 1.0 and later do not look up, so the lookup alone would
//     find none of them;
//   - else libcurl's own default (the system bundle of desktop Linux).
// Not here: certificate pinning, revocation, client certificates.
//
//     setCaCertificates({"", "/data/.../cacerts/"});  // any thread
//     CaSource ca = caSource();                       // the HTTP worker, per transfer
#pragma once

#include <memory>
#include <string>

namespace eng {

inline constexpr const char* kAndroidSystemCaDirectory = "/system/etc/security/cacerts";

struct CaCertificates {
    std::string bundleFile;  // a PEM file of CA certificates; replaces every other source
    std::string directory;   // a folder of PEM certificates (hashed names); empty: the default
};

// Any thread. Both fields empty: back to the default.
void setCaCertificates(const CaCertificates& certificates);

// The source a transfer uses now. All empty: libcurl's default.
struct CaSource {
    std::string bundleFile;                           // CURLOPT_CAINFO
    std::string directory;                            // CURLOPT_CAPATH
    std::shared_ptr<const std::string> directoryPem;  // CURLOPT_CAINFO_BLOB; null when the folder has none
};
// Any thread; reads the directory the first time after a change.
CaSource caSource();

}  // namespace eng
