# An application form may not name a structure's field.
resource 'FOQ7' (1, "Bad") { form "form_with_field.form" }
