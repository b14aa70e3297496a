#include "shell/keyring/keyring_store.h"

#ifdef QS_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace qs {

#ifdef QS_HAVE_LIBSECRET

namespace {

const SecretSchema* keyring_schema() {
    static const SecretSchema schema = {"com.corvanelle.quillstack.Keyring",
                                        SECRET_SCHEMA_NONE,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "Secret Service failure";
    g_clear_error(&error);
    return "Secret Service: " + text;
}

class SecretServiceKeyring final : public KeyringStore {
public:
    Result<std::optional<std::string>> get(const std::string& service, const std::string& key) override {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(keyring_schema(), nullptr, &error, "service", service.c_str(), "key",
                                                   key.c_str(), nullptr);
        if (error) return fail(take_message(error));
        if (!value) return std::optional<std::string>{};
        std::string out(value);
        secret_password_free(value);
        return std::optional<std::string>(std::move(out));
    }

    Status set(const std::string& service, const std::string& key, const std::string& value) override {
        GError* error = nullptr;
        std::string label = service + ": " + key;
        secret_password_store_sync(keyring_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &error, "service", service.c_str(), "key", key.c_str(), nullptr);
        if (error) return fail(take_message(error));
        return ok_status();
    }

    Status remove(const std::string& service, const std::string& key) override {
        GError* error = nullptr;
        secret_password_clear_sync(keyring_schema(), nullptr, &error, "service", service.c_str(), "key", key.c_str(),
                                   nullptr);
        if (error) return fail(take_message(error));
        return ok_status();
    }
};

}  // namespace

std::unique_ptr<KeyringStore> make_secret_service_keyring() {
    // A lookup that cannot fail for want of the key tells whether a service answers at all.
    auto store = std::make_unique<SecretServiceKeyring>();
    if (!store->get("com.corvanelle.quillstack", "quillstack-probe").ok()) return nullptr;
    return store;
}

#else

std::unique_ptr<KeyringStore> make_secret_service_keyring() { return nullptr; }

#endif

}  // namespace qs
