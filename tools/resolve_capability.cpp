// Resolves the window's capability through the components' permission definitions into the
// table the shell consults at run time, and writes that table as a C++ source file.
//
//   resolve_capability CAPABILITY.json PERMISSIONS_DIR OUT.cpp
//
// Any identifier that does not resolve, a set that contains itself, or two definitions of one
// name stop the build: a permission table that silently lost a grant would refuse calls the
// front end relies on, one that gained a grant would allow calls nobody reviewed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct Permission {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    Json scope_allow = Json::array();
    Json scope_deny = Json::array();
};

struct Component {
    std::map<std::string, Permission> permissions;
    std::map<std::string, std::vector<std::string>> sets;
};

struct Entry {
    std::string granted_by;
};

struct Resolved {
    std::map<std::string, std::vector<Entry>> allowed;
    std::set<std::string> denied;
    std::map<std::string, std::pair<Json, Json>> scopes;  // component -> allow, deny
};

[[noreturn]] void die(const std::string& message) { throw std::runtime_error(message); }

Json read_json(const fs::path& path) {
    std::ifstream in(path);
    if (!in) die("cannot read " + path.string());
    try {
        return Json::parse(in);
    } catch (const std::exception& e) {
        die(path.string() + ": " + e.what());
    }
}

std::string dashed(std::string name) {
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::vector<std::string> strings(const Json& v, const std::string& where) {
    std::vector<std::string> out;
    if (v.is_null()) return out;
    if (!v.is_array()) die(where + " must be a list");
    for (const auto& item : v) {
        if (!item.is_string()) die(where + " must hold only texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Component load_component(const Json& def, const std::string& name) {
    Component c;
    auto add = [&](const std::string& id, Permission p) {
        if (!c.permissions.emplace(id, std::move(p)).second) die(name + ": permission " + id + " defined twice");
    };
    for (const std::string& command : strings(def.value("commands", Json()), name + " commands")) {
        add("allow-" + dashed(command), Permission{{command}, {}});
        add("deny-" + dashed(command), Permission{{}, {command}});
    }
    const Json permissions = def.value("permissions", Json::object());
    for (const auto& [id, body] : permissions.items()) {
        Permission p;
        Json commands = body.value("commands", Json::object());
        p.allow = strings(commands.value("allow", Json()), name + ":" + id + " allow");
        p.deny = strings(commands.value("deny", Json()), name + ":" + id + " deny");
        Json scope = body.value("scope", Json::object());
        p.scope_allow = scope.value("allow", Json::array());
        p.scope_deny = scope.value("deny", Json::array());
        add(id, std::move(p));
    }
    const Json sets = def.value("sets", Json::object());
    for (const auto& [id, members] : sets.items()) {
        if (c.permissions.count(id)) die(name + ": " + id + " is both a permission and a set");
        c.sets[id] = strings(members, name + ":" + id);
    }
    return c;
}

class Resolver {
public:
    explicit Resolver(std::map<std::string, Component> components) : m_components(std::move(components)) {}

    // `via` is the chain of sets that led here, kept in each entry so that a reader of the
    // table can tell which grant produced it.
    void grant(const std::string& identifier, Resolved& out, const std::string& via = "") {
        if (m_active.count(identifier)) die("permission set " + identifier + " contains itself");
        auto colon = identifier.rfind(':');
        if (colon == std::string::npos) die("identifier without a component: " + identifier);
        std::string component = identifier.substr(0, colon);
        std::string name = identifier.substr(colon + 1);
        auto c = m_components.find(component);
        if (c == m_components.end()) die("no permission definitions for component " + component);
        if (auto set = c->second.sets.find(name); set != c->second.sets.end()) {
            m_active.insert(identifier);
            for (const std::string& member : set->second)
                grant(member.find(':') == std::string::npos ? component + ":" + member : member, out,
                      via + identifier + " > ");
            m_active.erase(identifier);
            return;
        }
        auto p = c->second.permissions.find(name);
        if (p == c->second.permissions.end()) die("unknown permission " + identifier);
        const Permission& perm = p->second;
        // Built-in components are addressed without their "core:" prefix.
        std::string plugin = component.starts_with("core:") ? component.substr(5) : component;
        for (const std::string& command : perm.allow)
            out.allowed["plugin:" + plugin + "|" + command].push_back(Entry{via + identifier});
        for (const std::string& command : perm.deny) out.denied.insert("plugin:" + plugin + "|" + command);
        if (perm.allow.empty() && perm.deny.empty()) {
            auto& [allow, deny] = out.scopes.try_emplace(plugin, Json::array(), Json::array()).first->second;
            for (const auto& s : perm.scope_allow) allow.push_back(s);
            for (const auto& s : perm.scope_deny) deny.push_back(s);
        }
    }

private:
    std::map<std::string, Component> m_components;
    std::set<std::string> m_active;
};

std::string literal(const std::string& text) {
    // Raw literals keep the JSON scope text readable; the delimiter cannot occur in it.
    if (text.find(")qs\"") != std::string::npos) die("scope text holds the literal delimiter");
    return "R\"qs(" + text + ")qs\"";
}

std::string label_array(const std::string& name, const std::vector<std::string>& labels) {
    std::ostringstream o;
    o << "const std::string_view " << name << "[] = {";
    for (const auto& l : labels) o << literal(l) << ", ";
    if (labels.empty()) o << "\"\"";
    o << "};\n";
    return o.str();
}

std::string generate(const Json& capability, const Resolved& table) {
    std::vector<std::string> windows = strings(capability.value("windows", Json()), "capability windows");
    std::vector<std::string> webviews = strings(capability.value("webviews", Json()), "capability webviews");
    std::string context = capability.value("context", std::string("local"));
    if (context != "local" && context != "remote") die("capability context must be local or remote");

    std::ostringstream o;
    o << "// Generated by tools/resolve_capability.cpp from config/capabilities and config/permissions.\n"
         "// Do not edit: change the data and rebuild.\n"
         "#include \"shell/permissions/permission_table.h\"\n\n"
         "namespace qs {\nnamespace {\n\n";
    o << label_array("kWindows", windows) << label_array("kWebviews", webviews) << "\n";
    std::string spans = "std::span<const std::string_view>(kWindows, " + std::to_string(windows.size()) +
                        "), std::span<const std::string_view>(kWebviews, " + std::to_string(webviews.size()) + ")";
    std::string local = context == "local" ? "true" : "false";

    std::size_t index = 0;
    for (const auto& [key, entries] : table.allowed) {
        o << "const PermissionEntry kEntries" << index++ << "[] = {\n";
        for (const Entry& e : entries)
            o << "    {" << local << ", " << spans << ", " << literal(e.granted_by) << "},\n";
        o << "};\n";
    }
    o << "\nconst PermissionKey kAllowed[] = {\n";
    index = 0;
    for (const auto& [key, entries] : table.allowed) o << "    {" << literal(key) << ", kEntries" << index++ << "},\n";
    o << "};\n\nconst std::string_view kDenied[] = {";
    for (const auto& d : table.denied) o << literal(d) << ", ";
    if (table.denied.empty()) o << "\"\"";
    o << "};\n\nconst GlobalScopeData kScopes[] = {\n";
    for (const auto& [component, lists] : table.scopes)
        o << "    {" << literal(component) << ", " << literal(lists.first.dump()) << ", "
          << literal(lists.second.dump()) << "},\n";
    if (table.scopes.empty()) o << "    {\"\", \"[]\", \"[]\"},\n";
    o << "};\n\n}  // namespace\n\n"
         "const ResolvedTableData& main_window_table_data() {\n"
         "    static const ResolvedTableData data{\n"
         "        std::span<const PermissionKey>(kAllowed),\n"
         "        std::span<const std::string_view>(kDenied, "
      << table.denied.size()
      << "),\n"
         "        std::span<const GlobalScopeData>(kScopes, "
      << table.scopes.size()
      << "),\n"
         "    };\n"
         "    return data;\n"
         "}\n\n}  // namespace qs\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: resolve_capability CAPABILITY.json PERMISSIONS_DIR OUT.cpp\n";
        return 2;
    }
    try {
        Json capability = read_json(argv[1]);
        std::map<std::string, Component> components;
        std::vector<fs::path> files;
        for (const auto& item : fs::directory_iterator(argv[2]))
            if (item.path().extension() == ".json") files.push_back(item.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            Json def = read_json(file);
            std::string name = def.value("component", std::string());
            if (name.empty()) die(file.string() + " names no component");
            if (components.count(name)) die("component " + name + " defined twice");
            components.emplace(name, load_component(def, name));
        }
        Resolver resolver(std::move(components));
        Resolved table;
        for (const std::string& id : strings(capability.value("permissions", Json()), "capability permissions"))
            resolver.grant(id, table);
        std::string text = generate(capability, table);
        fs::path out(argv[3]);
        fs::path temp = out;
        temp += ".tmp";
        {
            std::ofstream f(temp, std::ios::trunc);
            f << text;
            if (!f) die("cannot write " + temp.string());
        }
        fs::rename(temp, out);
    } catch (const std::exception& e) {
        std::cerr << "resolve_capability: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
