// GameObject::As must give exactly what dynamic_cast gives, for every pair of exact type and asked
// type, the first time a type is met and every time after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {
namespace {

class Base : public Component {
    LANEHOP_COMPONENT(Base)
};
class Mid : public Base {
    LANEHOP_COMPONENT(Mid)
};
class Leaf final : public Mid {
    LANEHOP_COMPONENT(Leaf)
};
// No line of its own: it answers to Base's name and tag.
class Bare final : public Base {};
class MidBare : public Mid {};
class Other final : public Component {
    LANEHOP_COMPONENT(Other)
};
struct Marker {
    virtual ~Marker() = default;
    int mark = 7;
};
// The Marker part sits after the component part, so a cast to it moves the pointer.
class Tagged final : public Base, public Marker {
    LANEHOP_COMPONENT(Tagged)
};
// The component part sits after the Marker part: its engine object is not at its own address.
class Behind final : public Marker, public Base {
    LANEHOP_COMPONENT(Behind)
public:
    int pings = 0;
    int Ping() { return pings += mark; }
    static void Register(Operations& ops) { ops.Add("Ping", &Behind::Ping); }
};

struct Asked {
    std::string name;
    std::function<const void*(Component*)> as;
    std::function<const void*(Component*)> cast;
};

template <typename T>
Asked Ask(std::string name) {
    return {std::move(name), [](Component* c) -> const void* { return GameObject::As<T>(c); },
            [](Component* c) -> const void* { return dynamic_cast<T*>(c); }};
}

TEST(ComponentCastTest, AsAnswersLikeDynamicCastForEveryPair) {
    std::vector<std::pair<std::string, std::unique_ptr<Component>>> made;
    made.emplace_back("Base", std::make_unique<Base>());
    made.emplace_back("Mid", std::make_unique<Mid>());
    made.emplace_back("Leaf", std::make_unique<Leaf>());
    made.emplace_back("Bare", std::make_unique<Bare>());
    made.emplace_back("MidBare", std::make_unique<MidBare>());
    made.emplace_back("Other", std::make_unique<Other>());
    made.emplace_back("Tagged", std::make_unique<Tagged>());
    const std::vector<Asked> asked = {
        Ask<Component>("Component"), Ask<Base>("Base"),     Ask<Mid>("Mid"),
        Ask<Leaf>("Leaf"),           Ask<Bare>("Bare"),     Ask<MidBare>("MidBare"),
        Ask<Other>("Other"),         Ask<Marker>("Marker"), Ask<Tagged>("Tagged"),
    };
    // The second round is answered from what the first remembered.
    for (int round = 0; round < 2; ++round) {
        for (auto& [madeName, c] : made) {
            for (const Asked& a : asked) {
                SCOPED_TRACE(madeName + " as " + a.name + ", round " + std::to_string(round));
                EXPECT_EQ(a.as(c.get()), a.cast(c.get()));
            }
        }
    }
}

TEST(ComponentCastTest, ClassesWithoutTheirOwnLineShareTheirBasesTag) {
    Base base;
    Bare bare;
    MidBare midBare;
    Mid mid;
    EXPECT_EQ(bare.TypeTag(), base.TypeTag());
    EXPECT_EQ(bare.TypeName(), "Base");
    EXPECT_EQ(midBare.TypeTag(), mid.TypeTag());
    EXPECT_NE(mid.TypeTag(), base.TypeTag());
    // Sharing a tag is not enough to pass as the other.
    EXPECT_EQ(GameObject::As<Bare>(&base), nullptr);
    EXPECT_EQ(GameObject::As<Bare>(&bare), &bare);
}

TEST(ComponentCastTest, GetComponentFindsTheFirstOfTheAskedKind) {
    Engine::Reset();
    GameObject& go = Engine::Get().CreateObject("go");
    go.AddComponent<Other>();
    Bare& bare = go.AddComponent<Bare>();
    Tagged& tagged = go.AddComponent<Tagged>();
    EXPECT_EQ(go.GetComponent<Base>(), &bare);
    EXPECT_EQ(go.GetComponent<Bare>(), &bare);
    EXPECT_EQ(go.GetComponent<Tagged>(), &tagged);
    EXPECT_EQ(go.GetComponent<Marker>(), static_cast<Marker*>(&tagged));
    EXPECT_EQ(go.GetComponent<Leaf>(), nullptr);
    std::vector<Base*> bases;
    go.GetComponents(bases);
    EXPECT_EQ(bases, (std::vector<Base*>{&bare, &tagged}));
    Engine::Reset();
}

// The engine's lists by type are kept as components come: each must hold what a dynamic_cast over
// every component, in creation order, would give.
TEST(ComponentCastTest, FindObjectsOfTypeAnswersLikeDynamicCast) {
    Engine::Reset();
    GameObject& go = Engine::Get().CreateObject("go");
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        auto expect = [&](auto* none, const char* name) {
            using T = std::remove_pointer_t<decltype(none)>;
            SCOPED_TRACE(name);
            std::vector<T*> found, cast;
            Engine::Get().FindObjectsOfType<T>(found);
            for (auto& c : go.components())
                if (auto* t = dynamic_cast<T*>(c.get())) cast.push_back(t);
            EXPECT_EQ(found, cast);
        };
        expect(static_cast<Base*>(nullptr), "Base");
        expect(static_cast<Mid*>(nullptr), "Mid");
        expect(static_cast<Bare*>(nullptr), "Bare");
        expect(static_cast<Marker*>(nullptr), "Marker");
        expect(static_cast<Other*>(nullptr), "Other");
        expect(static_cast<Behind*>(nullptr), "Behind");
    };
    go.AddComponent<Mid>();
    go.AddComponent<Tagged>();
    check("lists built");
    go.AddComponent<Bare>();
    go.AddComponent<Other>();
    go.AddComponent<Behind>();
    go.AddComponent<Leaf>();
    go.AddComponent<MidBare>();
    check("components added after");
    Engine::Reset();
}

TEST(ComponentCastTest, CallsByNameReachComponentsOnlyWhereverTheirPartSits) {
    Engine::Reset();
    GameObject& go = Engine::Get().CreateObject("go");
    Behind& behind = go.AddComponent<Behind>();
    Other& other = go.AddComponent<Other>();
    struct Case {
        const char* what;
        Object* target;
        bool called;
    };
    const Case cases[] = {
        {"a component behind another base", &behind, true},
        {"a game object", &go, false},
        {"nothing", nullptr, false},
        {"a component without the operation", &other, false},
    };
    // The second round is answered from what the first remembered.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            const int before = behind.pings;
            Json result;
            EXPECT_EQ(CallOperationOn(c.target, "Ping", NoArgs(), &result), c.called);
            EXPECT_EQ(behind.pings, before + (c.called ? 7 : 0));
            if (c.called) {
                EXPECT_EQ(result, Json(behind.pings));
            }
        }
    Engine::Reset();
}

}  // namespace
}  // namespace lanehop
