// A throw-away Ed25519 key pair for the update tests, made fresh in each test: the public half
// as PEM (what the program is told to trust) and Base64 signatures over bytes, as the maker
// service publishes them. No private key is ever kept on disk.
#pragma once

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tandaro::test {

class TestSigningKey {
 public:
  TestSigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("cannot make an Ed25519 key");
  }

  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out || PEM_write_bio_PUBKEY(out.get(), key_.get()) != 1)
      throw std::runtime_error("cannot write the public key");
    BUF_MEM* text = nullptr;
    BIO_get_mem_ptr(out.get(), &text);
    return std::string(text->data, text->length);
  }

  // The Base64 signature over the bytes.
  std::string Sign(std::string_view bytes) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
      throw std::runtime_error("cannot sign");
    std::string base64(4 * ((length + 2) / 3) + 1, '\0');  // with the closing NUL
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                        signature, static_cast<int>(length));
    base64.resize(static_cast<size_t>(written));
    return base64;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace tandaro::test
