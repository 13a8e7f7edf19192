/*
 * Builds keys and X.509 certificates in memory and leaves them on disk as three PEM files. The
 * constructor does all the work in a fixed order: a key and certificate for the authority, a key
 * and certificate for the server, then the files. Afterwards the object keeps nothing but the
 * folder path, from which the getters build file names. A key, extension, signature or file that
 * cannot be made throws std::runtime_error out of the constructor.
 */
#pragma once
// Certificates made at test time with OpenSSL: a certificate authority and a
// server certificate it signs for "localhost" and 127.0.0.1, or a
// self-signed one that no client trusts. Written as PEM files into a
// temporary folder that is removed with the object.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace wctest {

class TestCertificates {
public:
    // selfSigned: the server certificate signs itself (the CA file then
    // holds an unrelated authority). names: the server certificate's
    // subject alternative names.
    explicit TestCertificates(bool selfSigned = false, const char* names = "DNS:localhost,IP:127.0.0.1") {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // objects within one process apart: the first two folders of process 4711 end in 4711_1
        // and 4711_2.
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("wc_certs_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        Key caKey = NewKey();
        // A null issuer together with the authority's own key makes this one sign itself. The
        // names may be null because NewCert does not read them for an authority.
        Cert ca = NewCert(caKey.get(), "wc test authority", nullptr, caKey.get(), true, nullptr);
        Key serverKey = NewKey();
        // The signing key must belong to the issuer: the server's own key when it signs itself,
        // the authority's key otherwise. The authority is written out in both cases, so CaFile()
        // always names a file.
        Cert server = selfSigned ? NewCert(serverKey.get(), "localhost", nullptr, serverKey.get(), false, names)
                                 : NewCert(serverKey.get(), "localhost", ca.get(), caKey.get(), false, names);
        WriteCert(CaFile(), ca.get());
        WriteCert(CertFile(), server.get());
        WriteKey(KeyFile(), serverKey.get());
    }
    ~TestCertificates() {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would share the folder, and the first of the two to be destroyed would delete the
    // other's files.
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    std::string CaFile() const { return (dir_ / "ca.pem").string(); }
    std::string CertFile() const { return (dir_ / "server.pem").string(); }
    std::string KeyFile() const { return (dir_ / "server.key").string(); }

private:
    // With these deleters the OpenSSL objects are also freed when a later step of the constructor
    // throws.
    struct KeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct CertFree {
        void operator()(X509* c) const { X509_free(c); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
    using Cert = std::unique_ptr<X509, CertFree>;

    static Key NewKey() {
        Key k(EVP_EC_gen("P-256"));
        if (!k) throw std::runtime_error("test key");
        return k;
    }

    static void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The context tells the extension code which certificate is the subject and which the
        // issuer. The "hash" value needs it, as it is computed from the subject's public key.
        X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) throw std::runtime_error("test certificate extension");
        // The position -1 appends. The certificate stores its own copy, so the extension is still
        // ours to free.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }

    // issuer null: self-signed.
    static Cert NewCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                        const char* names) {
        // Issuer name plus serial number identifies a certificate, and every authority here has
        // the same name, so the numbers run on through the whole process: 1 and 2 for the first
        // object, 3 and 4 for the second.
        static long serial = 1;
        Cert c(X509_new());
        // The field counts from zero, so 2 means X.509 version 3, the version that allows
        // extensions.
        X509_set_version(c.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c.get()), serial++);
        // Valid from an hour ago, which tolerates a clock slightly behind, until 24 hours from
        // now.
        X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c.get()), 24L * 3600);
        X509_set_pubkey(c.get(), key);
        X509_NAME* name = X509_get_subject_name(c.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                   -1, 0);
        // A self-signed certificate takes its issuer name from itself, so the subject must be
        // filled in before this point.
        X509* signer = issuer ? issuer : c.get();
        X509_set_issuer_name(c.get(), X509_get_subject_name(signer));
        if (isCa) {
            AddExtension(c.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
            AddExtension(c.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        } else {
            AddExtension(c.get(), signer, NID_basic_constraints, "CA:FALSE");
            // Clients match the host they connect to against these names, given as comma-separated
            // type:value pairs.
            AddExtension(c.get(), signer, NID_subject_alt_name, names);
            AddExtension(c.get(), signer, NID_ext_key_usage, "serverAuth");
        }
        AddExtension(c.get(), signer, NID_subject_key_identifier, "hash");
        // Signing comes last because the signature covers all the fields and extensions above; a
        // change after it would make the signature invalid.
        if (!X509_sign(c.get(), issuerKey, EVP_sha256())) throw std::runtime_error("test certificate signature");
        return c;
    }

    static void WriteCert(const std::string& path, X509* cert) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || !PEM_write_X509(f, cert)) throw std::runtime_error("test certificate file");
        std::fclose(f);
    }
    static void WriteKey(const std::string& path, EVP_PKEY* key) {
        FILE* f = std::fopen(path.c_str(), "wb");
        // The null cipher writes the key unencrypted, so reading it takes no passphrase.
        if (!f || !PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr))
            throw std::runtime_error("test key file");
        std::fclose(f);
    }

    std::filesystem::path dir_;
};

}  // namespace wctest
