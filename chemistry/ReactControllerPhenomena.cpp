// Phenomenon dispatch, the per-phase visual steps, the colour of a mixture
// and the timed colour transitions of the reaction engine.
#include "chemistry/ReactController.h"

#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "lab/ContainerController.h"
#include "lab/Effects.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace chemistry {

namespace {

using core::Utils;

// Phenomenon IDs the dispatch plays.
constexpr int kFire = 6;
constexpr int kExplosion = 7;
constexpr int kFireworks = 8;
constexpr int kBoiling = 11;

// Transition counters run up to 2000, by 300 per second of fixed steps.
constexpr float kTransitionEnd = 2000.0f;
constexpr float kTransitionRate = 300.0f;
// Liquids rise and fade over 3 s here, not LiquidRisingTime.
constexpr float kLiquidShowTime = 3.0f;
// The colourless mixture of gases.
constexpr engine::Color kPaleGas{1, 1, 1, 0.8f};

bool InState(const core::ElementPtr& e, int stateID) {
    return e && e->CurrentState && e->CurrentState->ID == stateID;
}
bool AnyInState(const ElementList& list, int stateID) {
    return std::any_of(list.begin(), list.end(), [&](const core::ElementPtr& e) { return InState(e, stateID); });
}
// Mercury is kept apart from the other liquids.
bool AnySolvent(const ElementList& list) {
    return std::any_of(list.begin(), list.end(), [](const core::ElementPtr& e) {
        return InState(e, Utils::State_Liquid) && e->ID != Utils::MercuryID;
    });
}
bool AnyLiquidMercury(const ElementList& list) {
    return std::any_of(list.begin(), list.end(), [](const core::ElementPtr& e) {
        return InState(e, Utils::State_Liquid) && e->ID == Utils::MercuryID;
    });
}

std::string ColorText(engine::Color c) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r), static_cast<double>(c.g),
                  static_cast<double>(c.b), static_cast<double>(c.a));
    return buf;
}

// current + (target - current) * t; t of 1 gives the target itself, so a
// finished transition is exact whatever the rounding.
engine::Color Blend(engine::Color current, engine::Color target, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) return target;
    return engine::Color::Lerp(current, target, t);
}

float NextCount(float counter) {
    return std::min(kTransitionEnd, counter + kTransitionRate * static_cast<float>(engine::Engine::kFixedStep));
}

lab::ContainerController* RequireVessel(lab::ContainerController* c, const char* what) {
    if (!c) engine::Log::Error(std::string(what) + " needs a vessel");
    return c;
}

} // namespace

bool ReactController::ColorInCurrentState(const core::Element& e, engine::Color& out) {
    if (!e.CurrentState) return false;
    auto* datas = core::Datas::Instance();
    if (!datas) return false;
    for (const auto& row : datas->allElementState)
        if (row && row->ElementID == e.ID && row->StateID == e.CurrentState->ID) {
            out = row->Color;
            return true;
        }
    return false;
}

// --- dispatch

void ReactController::ReactPhenomenom(const ReactionList& reactions) {
    engine::Log::Info("tìm hiện tượng");
    for (const auto& reaction : reactions) {
        if (!reaction || !reaction->CanReact) continue;
        const bool custom = reaction->UseCustomPhenomena;
        if (custom) {
            engine::Log::Info("custom phenomena");
            const std::string path = Utils::CustomPhenomenaPath + "/" + std::to_string(reaction->ID);
            engine::SceneObject* fx =
                engine::Templates::Has(path) ? engine::Templates::Instantiate(path, &GetTransform()) : nullptr;
            if (!fx) {
                // Go on with the rows; the reaction still counts as having its own effect.
                engine::Log::Warning("custom phenomenon template missing: " + path);
            } else {
                fx->transform.localPosition = {0, 0, 0};
                fx->transform.localRotation = engine::Quat::Identity();
                if (auto* ctrl = fx->GetComponent<lab::CustomPhenomenaController>()) ctrl->SetOriginParent(GetTransform());
            }
        }
        for (const auto& row : reaction->Phenomena) {
            if (!row) continue;
            switch (row->PhenomenonID) {
            case kFire:
                if (custom) break; // the custom effect shows it
                engine::Log::Info("Cháy");
                StartFire();
                break;
            case kExplosion:
                if (custom) break;
                engine::Log::Info("Nổ");
                isExplosive = true;
                StartExplosive();
                break;
            case kFireworks:
                if (custom) break;
                engine::Log::Info("Phát sáng, bắn tia như pháo bông");
                StartRoutine(ExplosiveWithFireworks(nullptr));
                break;
            case kBoiling:
                engine::Log::Info("Sôi");
                StartBoiling();
                break;
            default:
                break; // colour, gas and precipitates follow from the states
            }
        }
    }
}

// --- phase steps

void ReactController::ProcessLiquid(const ElementList& src, const ElementList& dst) {
    const bool before = AnySolvent(src);
    const bool after = AnySolvent(dst);
    auto recolour = [&] {
        liquidTargetColor = FindElementsColor(dst, Utils::State_Liquid);
        engine::Log::Info(ColorText(liquidTargetColor));
        StartChangeLiquidColor(nullptr);
    };
    if (before && after) {
        engine::Log::Info("Đổi màu dung dịch");
        recolour();
    } else if (after) {
        engine::Log::Info("Sinh ra nước");
        GenerateLiquid();
        recolour();
    } else if (AnyLiquidMercury(src) && !AnyLiquidMercury(dst)) {
        engine::Log::Info("Thủy ngân biến mất");
        HideLiquid(nullptr);
    }
}

void ReactController::ProcessAir(const ElementList& src, const ElementList& dst) {
    engine::Log::Info("process air");
    const bool before = AnyInState(src, Utils::State_Air);
    const bool after = AnyInState(dst, Utils::State_Air);
    if (before && after) {
        engine::Log::Info("Đổi màu khí");
        gasTargetColor = FindElementsColor(dst, Utils::State_Air);
        const bool newGas = std::any_of(dst.begin(), dst.end(), [&](const core::ElementPtr& e) {
            if (!InState(e, Utils::State_Air)) return false;
            return std::none_of(src.begin(), src.end(), [&](const core::ElementPtr& s) {
                return InState(s, Utils::State_Air) && s->ID == e->ID;
            });
        });
        if (newGas) SetGasColor();
        StartGas(src, dst);
    } else if (after) {
        engine::Log::Info("Khí bay lên");
        gasTargetColor = FindElementsColor(dst, Utils::State_Air);
        StartGas(src, dst);
        SetGasColor();
    } else if (before) {
        engine::Log::Info("Khí biến mất");
        StopGas();
    }
}

void ReactController::ProcessSolid(const ElementList& src, const ElementList& dst) {
    const bool before = AnyInState(src, Utils::State_Solid);
    const bool after = AnyInState(dst, Utils::State_Solid);
    if (!after) return;
    engine::Log::Info(before ? "Màu chất rắn thay đổi" : "Xuất hiện kết tủa");
    solidTargetColor = FindElementsColor(dst, Utils::State_Solid);
    StartChangeSolidColor();
}

void ReactController::ProcessWax(const ElementList& src, const ElementList& dst) {
    const bool before = AnyInState(src, Utils::State_Wax);
    const bool after = AnyInState(dst, Utils::State_Wax);
    auto recolour = [&] {
        waxTargetColor = FindElementsColor(dst, Utils::State_Wax);
        engine::Log::Info(ColorText(waxTargetColor));
        StartChangeWaxColor(nullptr);
    };
    if (before && after) {
        engine::Log::Info("Đổi màu sáp");
        recolour();
    } else if (after) {
        engine::Log::Info("Sinh ra sáp");
        GenerateWax();
        recolour();
    } else if (before) {
        engine::Log::Info("Sáp biến mất");
        HideWax(nullptr);
    }
}

void ReactController::ProcessGlue(const ElementList& src, const ElementList& dst) {
    const bool before = AnyInState(src, Utils::State_Glue);
    const bool after = AnyInState(dst, Utils::State_Glue);
    auto recolour = [&] {
        glueTargetColor = FindElementsColor(dst, Utils::State_Glue);
        engine::Log::Info(ColorText(glueTargetColor));
        StartChangeGlueColor(nullptr);
    };
    if (before && after) {
        engine::Log::Info("Keo dung dịch");
        recolour();
    } else if (after) {
        engine::Log::Info("Sinh ra keo");
        GenerateGlue();
        recolour();
    } else if (before) {
        engine::Log::Info("Keo biến mất");
        HideGlue(nullptr);
    }
}

// --- colour of a mixture

engine::Color ReactController::FindElementsColor(const ElementList& eles, int stateID) {
    ElementList picked;
    for (const auto& e : eles)
        if (InState(e, stateID)) picked.push_back(e);
    if (picked.empty()) return engine::Color::White();
    if (picked.size() == 1) {
        engine::Color c = engine::Color::White();
        ColorInCurrentState(*picked.front(), c);
        return c; // a lone colourless gas keeps its own colour
    }
    engine::Log::Info("start find");
    bool any = false;
    float best = 1000;
    engine::Color color = engine::Color::White();
    for (const auto& e : picked) {
        engine::Color c;
        if (!ColorInCurrentState(*e, c)) continue;
        // A colourless gas does not tint a gas mixture.
        if (stateID == Utils::State_Air && Utils::IsTransparentAir(c)) continue;
        // The darkest wins; on equal sums the earlier keeps it.
        const float sum = c.r + c.g + c.b;
        if (sum < best) {
            best = sum;
            color = c;
            any = true;
        }
    }
    if (stateID != Utils::State_Air || any) return color;
    engine::Log::Info("toàn chất không màu");
    return kPaleGas;
}

// --- colour transitions

void ReactController::StartChangeLiquidColor(Action callback) {
    if (!container) return;
    startChangeLiquidColor = true;
    changeLiquidColorStartTime = 0;
    StartRoutine(ProcessChangeLiquidColor(std::move(callback)));
}

void ReactController::StartChangeWaxColor(Action callback) {
    if (!container) return;
    startChangeWaxColor = true;
    changeWaxColorStartTime = 0;
    StartRoutine(ProcessChangeWaxColor(std::move(callback)));
}

void ReactController::StartChangeGlueColor(Action callback) {
    if (!container) return;
    startChangeGlueColor = true;
    changeGlueColorStartTime = 0;
    StartRoutine(ProcessChangeGlueColor(std::move(callback)));
}

engine::Routine ReactController::ProcessChangeLiquidColor(Action callback) {
    // The counter is shared: a restart mid-way resets it for every routine.
    while (changeLiquidColorStartTime < kTransitionEnd) {
        changeLiquidColorStartTime = NextCount(changeLiquidColorStartTime);
        if (container) {
            const float t = changeLiquidColorStartTime / kTransitionEnd;
            container->SetLiquidColor(Blend(container->GetLiquidColor(), liquidTargetColor, t));
        }
        co_await engine::NextFrame{};
    }
    startChangeLiquidColor = false;
    if (callback) callback();
}

engine::Routine ReactController::ProcessChangeWaxColor(Action callback) {
    while (changeWaxColorStartTime < kTransitionEnd) {
        changeWaxColorStartTime = NextCount(changeWaxColorStartTime);
        // A fixed fraction of the remaining way each frame: it may end short.
        if (container)
            container->SetWaxColor(
                Blend(container->GetWaxColor(), waxTargetColor, static_cast<float>(engine::Engine::kFixedStep)));
        co_await engine::NextFrame{};
    }
    startChangeWaxColor = false;
    if (callback) callback();
}

engine::Routine ReactController::ProcessChangeGlueColor(Action callback) {
    while (changeGlueColorStartTime < kTransitionEnd) {
        changeGlueColorStartTime = NextCount(changeGlueColorStartTime);
        if (container)
            container->SetGlueColor(
                Blend(container->GetGlueColor(), glueTargetColor, static_cast<float>(engine::Engine::kFixedStep)));
        co_await engine::NextFrame{};
    }
    startChangeGlueColor = false;
    if (callback) callback();
}

// --- appearance of the phases

void ReactController::GenerateLiquid() {
    auto* vessel = RequireVessel(container, "GenerateLiquid");
    if (!vessel) return;
    vessel->SetLiquidFill(0);
    vessel->ShowLiquid();
    vessel->LiquidRising(Utils::LiquidUpperBound, kLiquidShowTime, nullptr);
}

void ReactController::HideLiquid(Action callback) {
    auto* vessel = RequireVessel(container, "HideLiquid");
    if (!vessel) return;
    // The fade may outlive this component; the vessel is checked when it ends.
    engine::Ref<lab::ContainerController> ref(vessel);
    vessel->LiquidFadeOut(kLiquidShowTime, [ref, callback = std::move(callback)] {
        if (callback) callback();
        if (auto* v = ref.Get()) v->HideLiquid();
    });
}

void ReactController::GenerateWax() {
    auto* vessel = RequireVessel(container, "GenerateWax");
    if (!vessel) return;
    vessel->SetWaxFill(0);
    vessel->ShowWax();
    vessel->WaxRising(Utils::WaxUpperBound, kLiquidShowTime, nullptr);
}

void ReactController::GenerateGlue() {
    auto* vessel = RequireVessel(container, "GenerateGlue");
    if (!vessel) return;
    vessel->SetGlueFill(0);
    vessel->ShowGlue();
    vessel->GlueRising(Utils::GlueUpperBound, kLiquidShowTime, nullptr);
}

void ReactController::HideWax(Action callback) {
    auto* vessel = RequireVessel(container, "HideWax");
    if (!vessel) return;
    engine::Ref<lab::ContainerController> ref(vessel);
    vessel->WaxFadeOut(kLiquidShowTime, [ref, callback = std::move(callback)] {
        if (callback) callback();
        if (auto* v = ref.Get()) v->HideWax();
    });
}

void ReactController::HideGlue(Action callback) {
    auto* vessel = RequireVessel(container, "HideGlue");
    if (!vessel) return;
    engine::Ref<lab::ContainerController> ref(vessel);
    vessel->GlueFadeOut(kLiquidShowTime, [ref, callback = std::move(callback)] {
        if (callback) callback();
        if (auto* v = ref.Get()) v->HideGlue();
    });
}

// --- solids

void ReactController::SolidDissolve(const std::vector<int>& eleIDs, Action callback) {
    if (auto* vessel = RequireVessel(container, "SolidDissolve")) vessel->SolidFadeOut(eleIDs, std::move(callback));
}

void ReactController::CreateSolid(const ElementList& eles, bool /*isPrecipitate*/, Action callback) {
    // Asked as the result-side solid step asks, whatever the caller passes.
    if (auto* vessel = RequireVessel(container, "CreateSolid")) vessel->CreateSolid(eles, false, std::move(callback));
}

} // namespace chemistry
