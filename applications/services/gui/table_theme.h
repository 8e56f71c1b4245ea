/// What the two themes have in common: a table from class names to styles.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "lib/gfx/display.h"

class TableTheme : public gfx::Theme {
public:
    void apply(gfx::Object& object, const gfx::Class& kind) const override;

protected:
    struct Use {
        Use(const gfx::Style& shared, gfx::Selector where = {}) : style{&shared}, selector{where} {}

        const gfx::Style* style;
        gfx::Selector selector;
    };

    struct Row {
        std::string_view class_name;
        std::vector<Use> styles; ///< Added in this order.
        bool snaps = false;      ///< Keeps the focused child in the vertical centre.
    };

    static constexpr gfx::State kFocused = gfx::State::Focused;
    static constexpr gfx::State kEdited = gfx::State::Edited;
    static constexpr gfx::State kDisabled = gfx::State::Disabled;

    static gfx::Style text(gfx::Rgb color);
    static gfx::Style background(gfx::Rgb color, gfx::Opacity opacity = gfx::opaque);
    static gfx::Style flex(gfx::FlexFlow flow);

    gfx::Style scrollbar_;
    std::vector<Row> rows_;

private:
    gfx::Style screen_ = background(gfx::black);
};
